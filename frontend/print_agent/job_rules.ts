import type { PrinterInfo } from './printer_choice';

export type JobId = string | number;

export interface PrintJob {
  print_job_id?: JobId | null;
  idempotency_key?: string | null;
  order_id?: JobId | null;
  document_url?: string;
  printer_os_name?: string | null;
  settings?: { copies?: number | null; sides?: string | null; [k: string]: unknown } | null;
}

// The key under which a job is printed once. A job without either field has
// no key and is never deduplicated.
export function jobKey(job: PrintJob): string | null {
  if (typeof job.idempotency_key === 'string' && job.idempotency_key !== '') return job.idempotency_key;
  if (job.print_job_id !== undefined && job.print_job_id !== null && job.print_job_id !== '') {
    return String(job.print_job_id);
  }
  return null;
}

// The characters the host keeps in a file name; it turns every other one into "_".
const SAFE_NAME = /^[A-Za-z0-9.-]*$/;

// FNV-1a, 64 bits, over the text's UTF-8 bytes: a short tag of the whole text.
export function fnv1aTag(text: string): string {
  let hash = 0xcbf29ce484222325n;
  for (const byte of new TextEncoder().encode(text)) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash.toString(16).padStart(16, '0');
}

// The host reduces the name to safe characters, so "ord/7" and "ord:7" would
// both be stored (and printed) as one file. An id that the reduction would
// change gets a tag of the whole id after an "_", which a name of safe
// characters never holds: two jobs never share a file.
export function printFileName(jobId: JobId | null | undefined, now: number): string {
  const part = jobId === undefined || jobId === null || jobId === '' ? String(now) : String(jobId);
  if (SAFE_NAME.test(part)) return `kalvo_${part}.pdf`;
  return `kalvo_${part}_${fnv1aTag(part)}.pdf`;
}

/** The most copies one job may ask for. */
export const MAX_COPIES = 9_999;

// Of the job's settings only copies and sides reach the printer. Copies are
// a whole number from 1 to MAX_COPIES (absent or null: one); anything else
// gives null, and the job is not printed.
export function printSettings(settings: PrintJob['settings']): { copies: number | null; sides: string } {
  const asked: unknown = settings?.copies ?? 1;
  const copies = typeof asked === 'number' && Number.isInteger(asked) && asked >= 1 && asked <= MAX_COPIES ? asked : null;
  const sides = settings?.sides ?? 'single';
  return { copies, sides };
}

export function completedPayload(job: PrintJob) {
  return {
    print_job_id: job.print_job_id,
    order_id: job.order_id,
    pages_printed: null,
    printer_os_name: job.printer_os_name ?? null,
  };
}

export function failedPayload(job: PrintJob, reason: string) {
  return {
    print_job_id: job.print_job_id,
    order_id: job.order_id,
    reason_code: 'print_error',
    reason_message: reason,
  };
}

export function syncEntry(p: PrinterInfo) {
  return {
    os_name: p.id ? p.id : p.name,
    display_name: p.name,
    status: p.status === 'offline' ? 'offline' : 'online',
    capabilities: {
      supports_color: p.supportsColor,
      supports_duplex: p.supportsDuplex,
      paper_sizes: ['A4', 'A3', 'A5'],
    },
  };
}
