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

export function printFileName(jobId: JobId | null | undefined, now: number): string {
  const part = jobId === undefined || jobId === null || jobId === '' ? String(now) : String(jobId);
  return `kalvo_${part}.pdf`;
}

// Of the job's settings only copies and sides reach the printer.
export function printSettings(settings: PrintJob['settings']): { copies: number; sides: string } {
  const copies = settings?.copies ?? 1;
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
