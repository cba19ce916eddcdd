// The jobs of this device that reached the printer, with their outcomes, kept
// in the page's own storage so that a restart neither prints them again nor
// forgets to report them. The worker outlives the program, so a job that was
// at the printer when the program stopped may well have printed.
import type { JobId, PrintJob } from './job_rules';

export const LEDGER_STORAGE_KEY = 'nadr.printJobs';
// Enough for days of a busy counter; a back end that dispatches a job again
// does so within minutes, not weeks.
export const LEDGER_MAX_ENTRIES = 500;
export const LEDGER_MAX_AGE_MS = 7 * 24 * 60 * 60 * 1000;

export type LedgerPhase = 'printing' | 'completed' | 'failed';

export interface LedgerEntry {
  key: string;
  print_job_id: JobId | null;
  order_id: JobId | null;
  printer_os_name: string | null;
  phase: LedgerPhase;
  reason: string | null;
  // the outcome went out on the channel at least once
  reported: boolean;
  at: number;
}

const entries = new Map<string, LedgerEntry>();
let loaded = false;

const isId = (v: unknown): v is JobId | null => v === null || typeof v === 'string' || typeof v === 'number';

function validEntry(v: unknown): v is LedgerEntry {
  if (typeof v !== 'object' || v === null) return false;
  const e = v as Record<string, unknown>;
  return typeof e.key === 'string' && e.key !== '' && isId(e.print_job_id) && isId(e.order_id)
    && (e.printer_os_name === null || typeof e.printer_os_name === 'string')
    && (e.phase === 'printing' || e.phase === 'completed' || e.phase === 'failed')
    && (e.reason === null || typeof e.reason === 'string')
    && typeof e.reported === 'boolean' && typeof e.at === 'number' && Number.isFinite(e.at);
}

function readStored(): LedgerEntry[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(LEDGER_STORAGE_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter(validEntry) : [];
  } catch {
    return [];
  }
}

function save(): void {
  try {
    localStorage.setItem(LEDGER_STORAGE_KEY, JSON.stringify([...entries.values()]));
  } catch {
    // storage unavailable or full: the ledger still holds for this run
  }
}

// Oldest first, so that dropping from the front keeps the newest.
function trim(now: number): void {
  for (const [key, entry] of entries) {
    if (now - entry.at > LEDGER_MAX_AGE_MS || entry.at > now + LEDGER_MAX_AGE_MS) entries.delete(key);
  }
  const excess = entries.size - LEDGER_MAX_ENTRIES;
  if (excess > 0) [...entries.keys()].slice(0, excess).forEach((key) => entries.delete(key));
}

/**
 * Reads the stored ledger once per page. A job still at the printer when the
 * program stopped cannot be known to have printed: it becomes a failure with
 * `interruptedText`, still holding its key, so it is never printed again.
 * Gives the entries read, in the order they were stored.
 */
export function openLedger(now: number, interruptedText: string): LedgerEntry[] {
  if (loaded) return [...entries.values()];
  loaded = true;
  const stored = readStored().sort((a, b) => a.at - b.at);
  for (const entry of stored) {
    const settled = entry.phase === 'printing'
      ? { ...entry, phase: 'failed' as const, reason: interruptedText, reported: false, at: now }
      : entry;
    entries.delete(entry.key);
    entries.set(entry.key, settled);
  }
  trim(now);
  save();
  return [...entries.values()];
}

export function ledgerEntry(key: string): LedgerEntry | undefined {
  return entries.get(key);
}

export function recordJob(key: string, job: PrintJob, phase: LedgerPhase, reason: string | null, now: number): void {
  entries.delete(key);
  entries.set(key, {
    key,
    print_job_id: job.print_job_id ?? null,
    order_id: job.order_id ?? null,
    printer_os_name: job.printer_os_name ?? null,
    phase,
    reason,
    reported: false,
    at: now,
  });
  trim(now);
  save();
}

export function markReported(key: string): void {
  const entry = entries.get(key);
  if (!entry || entry.reported) return;
  entry.reported = true;
  save();
}

export function forgetJob(key: string): void {
  if (entries.delete(key)) save();
}
