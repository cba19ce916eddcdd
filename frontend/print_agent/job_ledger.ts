// The jobs of this device that reached the printer, with their outcomes, kept
// in a private file of the host so that a restart neither prints them again
// nor forgets to report them. The host flushes every write to the disk before
// it answers, and the agent awaits the write: a job's record is on the disk
// before the job goes to the printer, and its outcome before its report goes
// out, whatever stops the program afterwards. The worker outlives the
// program, so a job that was at the printer when the program stopped may
// well have printed.
import { LEDGER_MEMORY_ONLY_EVENT, raiseWindowEvent } from '../services/events';
import { invokeCommand, isInHost } from '../services/host';
import type { JobId, PrintJob } from './job_rules';

// Where an earlier version kept the ledger: the page's storage, which the web
// view writes to the disk when it sees fit. Read once, at the first opening.
export const LEGACY_STORAGE_KEY = 'nadr.printJobs';
// Enough for days of a busy counter; a back end that dispatches a job again
// does so within minutes, not weeks. The count is the only bound: an entry is
// never dropped because of what the clock says.
export const LEDGER_MAX_ENTRIES = 500;

export type LedgerPhase = 'printing' | 'completed' | 'failed';

export interface LedgerEntry {
  key: string;
  // the pairing whose channel the job came on (a digest of its device token)
  pairing: string | null;
  print_job_id: JobId | null;
  order_id: JobId | null;
  printer_os_name: string | null;
  phase: LedgerPhase;
  reason: string | null;
  // the outcome went out on the channel at least once
  reported: boolean;
  // when it was recorded, by this computer's clock: shown, never compared
  at: number;
}

// Oldest first: the Map's order is the order of recording.
const entries = new Map<string, LedgerEntry>();
let opened: Promise<void> | null = null;
// Whether writes reach the host's file: not outside the host, and not after
// the file could not be read (what is there is not overwritten unseen).
let durable = false;
let troubled = false;

const slot = (pairing: string | null, key: string) => `${pairing ?? ''}\n${key}`;

const isId = (v: unknown): v is JobId | null => v === null || typeof v === 'string' || typeof v === 'number';

function validEntry(v: unknown): v is LedgerEntry {
  if (typeof v !== 'object' || v === null) return false;
  const e = v as Record<string, unknown>;
  return typeof e.key === 'string' && e.key !== '' && isId(e.print_job_id) && isId(e.order_id)
    && (e.pairing === undefined || e.pairing === null || typeof e.pairing === 'string')
    && (e.printer_os_name === null || typeof e.printer_os_name === 'string')
    && (e.phase === 'printing' || e.phase === 'completed' || e.phase === 'failed')
    && (e.reason === null || typeof e.reason === 'string')
    && typeof e.reported === 'boolean' && typeof e.at === 'number' && Number.isFinite(e.at);
}

function parseEntries(text: string | null): LedgerEntry[] {
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter(validEntry) : [];
  } catch {
    return [];
  }
}

function readLegacy(): LedgerEntry[] {
  try {
    return parseEntries(localStorage.getItem(LEGACY_STORAGE_KEY));
  } catch {
    return [];
  }
}

function forgetLegacy(): void {
  try {
    localStorage.removeItem(LEGACY_STORAGE_KEY);
  } catch {
    // it is read again at the next start and merged once more: no harm
  }
}

// Tells the operator once per page that the ledger lives in memory only.
function trouble(): void {
  if (troubled) return;
  troubled = true;
  raiseWindowEvent(LEDGER_MEMORY_ONLY_EVENT);
}

/** True once a read or a write of the ledger's file has failed in this page. */
export function ledgerTroubled(): boolean {
  return troubled;
}

function trim(): void {
  const excess = entries.size - LEDGER_MAX_ENTRIES;
  if (excess > 0) [...entries.keys()].slice(0, excess).forEach((k) => entries.delete(k));
}

// One write at a time; a change made while one runs is carried by the next,
// which takes the whole ledger as it is when it starts.
let running: Promise<boolean> = Promise.resolve(true);
let next: Promise<boolean> | null = null;
// Resolves once the last write asked for has been handed to the host.
let lastSent: Promise<void> = Promise.resolve();

async function writeNow(): Promise<boolean> {
  const contents = JSON.stringify([...entries.values()]);
  try {
    await invokeCommand('write_job_ledger', { contents });
    return true;
  } catch {
    trouble();
    return false;
  }
}

/** Resolves once the ledger as it is now is on the disk: true, or false when it cannot be. */
function persist(): Promise<boolean> {
  if (!durable) return Promise.resolve(false);
  if (next) return next;
  let sent = () => {};
  lastSent = new Promise<void>((resolve) => {
    sent = resolve;
  });
  const write = running.then(() => {
    next = null;
    // The call is posted before writeNow first waits.
    const written = writeNow();
    sent();
    return written;
  });
  next = write;
  running = write;
  return write;
}

/**
 * Resolves once every write asked for so far has been handed to the host,
 * answered or not. The host runs its commands one at a time in the order
 * they come, flushing each write before it answers: a command sent after
 * this resolves runs once those writes are on the disk (or have failed).
 */
export function ledgerWritesSent(): Promise<void> {
  return lastSent;
}

async function readFile(): Promise<LedgerEntry[] | null> {
  try {
    const text = await invokeCommand<string | null>('read_job_ledger', {});
    return parseEntries(typeof text === 'string' ? text : null);
  } catch {
    return null;
  }
}

/**
 * Reads the ledger once per page: the host's file, merged with what an
 * earlier version left in the page's storage (whose entries, made before
 * pairings were told apart, go to `pairing`). A job still at the printer
 * when the program stopped cannot be known to have printed: it becomes a
 * failure with `interruptedText`, still holding its key, so it is never
 * printed again. Resolves once that is on the disk.
 */
export function openLedger(pairing: string, interruptedText: string): Promise<void> {
  opened ??= (async () => {
    const inHost = isInHost();
    const stored = inHost ? await readFile() : [];
    durable = inHost && stored !== null;
    if (inHost && stored === null) trouble();
    const legacy = readLegacy();
    const now = Date.now();
    for (const entry of [...legacy.map((e) => ({ ...e, pairing })), ...(stored ?? [])]) {
      const settled: LedgerEntry = entry.phase === 'printing'
        ? { ...entry, phase: 'failed', reason: interruptedText, reported: false, at: now }
        : entry;
      const at = slot(settled.pairing ?? null, settled.key);
      entries.delete(at);
      entries.set(at, { ...settled, pairing: settled.pairing ?? null });
    }
    trim();
    if ((await persist()) && legacy.length > 0) forgetLegacy();
  })();
  return opened;
}

/** The entries of one pairing, oldest first. */
export function ledgerEntries(pairing: string): LedgerEntry[] {
  return [...entries.values()].filter((e) => e.pairing === pairing);
}

export function ledgerEntry(pairing: string, key: string): LedgerEntry | undefined {
  return entries.get(slot(pairing, key));
}

/** Records a job's phase; resolves once it is on the disk (false: it cannot be). */
export function recordJob(pairing: string, key: string, job: PrintJob, phase: LedgerPhase, reason: string | null, now: number): Promise<boolean> {
  const at = slot(pairing, key);
  entries.delete(at);
  entries.set(at, {
    key,
    pairing,
    print_job_id: job.print_job_id ?? null,
    order_id: job.order_id ?? null,
    printer_os_name: job.printer_os_name ?? null,
    phase,
    reason,
    reported: false,
    at: now,
  });
  trim();
  return persist();
}

export function markReported(pairing: string, key: string): Promise<boolean> {
  const entry = entries.get(slot(pairing, key));
  if (!entry || entry.reported) return Promise.resolve(true);
  entry.reported = true;
  return persist();
}

export function forgetJob(pairing: string, key: string): Promise<boolean> {
  return entries.delete(slot(pairing, key)) ? persist() : Promise.resolve(true);
}
