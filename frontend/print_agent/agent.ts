import { errorText } from '../services/api';
import { BODY_TOO_LARGE, readBodyWithin } from '../services/bounded_body';
import { failureText } from '../services/failure_text';
import { hostFetch, invokeCommand, isInHost } from '../services/host';
import { readPrinters } from '../services/incoming';
import { notADocument } from './document_check';
import { forgetJob, ledgerEntry, markReported, openLedger, recordJob, type LedgerEntry } from './job_ledger';
import { completedPayload, failedPayload, jobKey, printFileName, printSettings, type PrintJob } from './job_rules';
import { choosePrinter, type PrinterInfo } from './printer_choice';
import { flushReports, queueReport, type OutcomeReport } from './report_outbox';
import { downloadStatusText, PRINT_TEXTS } from './texts';

export type { PrinterInfo };

export interface PrintJobRequest {
  documentUrl: string;
  printerOsName?: string | null;
  settings?: PrintJob['settings'];
  jobId?: string | number | null;
}

export interface PrintCallbacks {
  onPrintFailed?: (text: string) => void;
}

// Called once the document is stored, just before it goes to the printer.
export interface PrintSteps {
  atPrinter?: () => void;
}

// A download that never ends would hold its key for the life of the page
// and leave the back end without a report.
export const DOWNLOAD_TIMEOUT_MS = 180_000;

// Keys of jobs taken in hand: running in this window, or printed (in this run
// or, through the ledger, an earlier one); a key leaves only when its job fails.
export const handledPrintKeys = new Set<string>();

export async function listPrinters(): Promise<PrinterInfo[]> {
  if (!isInHost()) return [];
  try {
    return readPrinters<PrinterInfo>(await invokeCommand('list_printers', {})) ?? [];
  } catch (err) {
    throw new Error(errorText(err, PRINT_TEXTS.listFailed));
  }
}

export async function testPrint(printerId: string): Promise<void> {
  if (!isInHost()) throw new Error(PRINT_TEXTS.testOutsideHost);
  if (!printerId || printerId.trim() === '') throw new Error(PRINT_TEXTS.noPrinterGiven);
  try {
    await invokeCommand('print_test', { printerId });
  } catch (err) {
    throw new Error(errorText(err, PRINT_TEXTS.testFailed));
  }
}

export async function downloadToTempFile(url: string, fileName: string): Promise<string> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), DOWNLOAD_TIMEOUT_MS);
  let bytes: Uint8Array;
  try {
    // No headers of our own: the device token never goes to a document host.
    // Low priority: a burst of downloads leaves the REST calls their share.
    const res = await hostFetch(url, { method: 'GET', signal: abort.signal, priority: 'low' });
    if (res.status < 200 || res.status > 299) {
      void res.body?.cancel().catch(() => {});
      throw new Error(downloadStatusText(res.status));
    }
    // Counted as it comes: a document larger than the host can store fails
    // the job the moment it passes that size, however long its body goes on.
    bytes = await readBodyWithin(res).catch((err) => {
      throw err instanceof Error && err.message === BODY_TOO_LARGE ? new Error('') : err;
    });
    const refused = notADocument(bytes, res.headers?.get('content-type') ?? null);
    if (refused) throw new Error(refused);
  } catch (err) {
    // A timed-out download gets the download fallback, not the abort's own text.
    if (abort.signal.aborted) throw new Error('');
    throw err;
  } finally {
    clearTimeout(timer);
  }
  // The bridge carries the bytes in binary; a JSON list of numbers would
  // multiply a large document's size several times over.
  const path = await invokeCommand('write_temp_file', { fileName, bytes });
  return String(path);
}

export async function printJob(req: PrintJobRequest, steps: PrintSteps = {}): Promise<void> {
  if (!isInHost()) throw new Error(PRINT_TEXTS.outsideHost);
  const { copies, sides } = printSettings(req.settings);
  // Checked before anything is fetched: such a job is never printed.
  if (copies === null) throw new Error(PRINT_TEXTS.badCopies);
  let printers: PrinterInfo[];
  try {
    printers = await listPrinters();
  } catch (err) {
    throw new Error(errorText(err, PRINT_TEXTS.listFailed));
  }
  const choice = choosePrinter(printers, req.printerOsName);
  if (!choice.ok) throw new Error(choice.reason === 'none' ? PRINT_TEXTS.noPrinter : PRINT_TEXTS.notReady);
  let filePath: string;
  try {
    filePath = await downloadToTempFile(req.documentUrl, printFileName(req.jobId, Date.now()));
  } catch (err) {
    throw new Error(errorText(err, PRINT_TEXTS.downloadFailed));
  }
  steps.atPrinter?.();
  try {
    await invokeCommand('print_document', { filePath, printerId: choice.id, copies, sides });
  } catch (err) {
    throw new Error(errorText(err, PRINT_TEXTS.printFailed));
  }
}

function outcomeReport(job: PrintJob, key: string | null, failure: string | null, notify: string | null): OutcomeReport {
  return failure === null
    ? { type: 'print.completed', payload: completedPayload(job), key, notify }
    : { type: 'print.failed', payload: failedPayload(job, failure), key, notify };
}

function fromLedger(entry: LedgerEntry): PrintJob {
  return { print_job_id: entry.print_job_id, order_id: entry.order_id, printer_os_name: entry.printer_os_name };
}

let ledgerOpened = false;

// Once per page: the keys of printed jobs are taken again, and outcomes that
// never went out wait for the channel. A job cut off at the printer is told
// to the operator when its failure goes out.
function takeLedger(): void {
  if (ledgerOpened) return;
  ledgerOpened = true;
  for (const entry of openLedger(Date.now(), PRINT_TEXTS.interrupted)) {
    handledPrintKeys.add(entry.key);
    if (entry.reported) continue;
    const failure = entry.phase === 'failed' ? entry.reason ?? PRINT_TEXTS.jobFailed : null;
    const notify = entry.phase === 'failed' && failure === PRINT_TEXTS.interrupted ? failure : null;
    queueReport(outcomeReport(fromLedger(entry), entry.key, failure, notify));
  }
}

/** Sends every outcome that waits for the channel; called when it connects. */
export function flushPrintReports(callbacks: PrintCallbacks = {}): void {
  takeLedger();
  flushReports((report) => {
    if (report.key !== null) markReported(report.key);
    if (report.notify !== null) callbacks.onPrintFailed?.(report.notify);
  });
}

function report(job: PrintJob, key: string | null, failure: string | null, callbacks: PrintCallbacks): void {
  queueReport(outcomeReport(job, key, failure, null));
  flushPrintReports(callbacks);
}

// True only when the job printed now.
export async function handlePrintDispatch(job: PrintJob, callbacks: PrintCallbacks = {}): Promise<boolean> {
  takeLedger();
  const key = jobKey(job);
  if (key !== null && handledPrintKeys.has(key)) {
    // A job that has ended is dispatched again when its report did not
    // arrive: the outcome is sent again and nothing is printed. A job still
    // running sends its outcome when it ends.
    const ended = ledgerEntry(key);
    if (ended && ended.phase !== 'printing') {
      report(job, key, ended.phase === 'failed' ? ended.reason ?? PRINT_TEXTS.jobFailed : null, callbacks);
    }
    return false;
  }
  // Taken before the first await, so a repeat during printing is dropped.
  if (key !== null) handledPrintKeys.add(key);
  try {
    await printJob({
      documentUrl: String(job.document_url ?? ''),
      printerOsName: job.printer_os_name,
      settings: job.settings,
      jobId: job.print_job_id,
    }, {
      // From here the job may print even if this program does not live to see the answer.
      atPrinter: () => {
        if (key !== null) recordJob(key, job, 'printing', null, Date.now());
      },
    });
  } catch (err) {
    if (key !== null) {
      handledPrintKeys.delete(key);
      forgetJob(key);
    }
    const text = failureText(err, PRINT_TEXTS.jobFailed);
    report(job, null, text, {});
    try {
      callbacks.onPrintFailed?.(text);
    } catch {
      // the owner's toast must not turn a reported failure into an unhandled one
    }
    return false;
  }
  if (key !== null) recordJob(key, job, 'completed', null, Date.now());
  report(job, key, null, callbacks);
  return true;
}
