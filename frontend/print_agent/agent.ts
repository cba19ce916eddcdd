import { errorText } from '../services/error_texts';
import { BODY_TOO_LARGE, readBodyInPieces } from '../services/bounded_body';
import { failureText } from '../services/failure_text';
import { hostFetch, invokeCommand, isInHost, storedUpload, uploadPiece } from '../services/host';
import { readPrinters } from '../services/record_readers';
import { notADocument } from './document_check';
import { forgetJob, ledgerEntries, ledgerWritesSent, markReported, openLedger, recordJob, type LedgerEntry, type LedgerPhase } from './job_ledger';
import { completedPayload, failedPayload, jobKey, printFileName, printSettings, type JobId, type PrintJob } from './job_rules';
import { pairingTag } from './pairing';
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

// The job a failure notice is about, when the notice comes from the ledger
// rather than from the job just dispatched.
export interface FailedJob {
  key: string;
  order_id: JobId | null;
}

export interface PrintCallbacks {
  onPrintFailed?: (text: string, job?: FailedJob) => void;
}

// Called once the document is stored; the job goes to the printer when it
// resolves.
export interface PrintSteps {
  atPrinter?: () => Promise<unknown> | void;
}

// A download that never ends would hold its key for the life of the page
// and leave the back end without a report.
export const DOWNLOAD_TIMEOUT_MS = 180_000;

// What this run knows of a job it holds: still running, or its outcome.
export type HeldJob = { phase: 'running' } | { phase: Exclude<LedgerPhase, 'printing'>; reason: string | null };

// Keys of jobs taken in hand, by pairing: running in this window, or printed
// (in this run or, through the ledger, an earlier one), each with what became
// of it, for as long as the page lives; a key leaves only when its job fails.
// The ledger on disk is bounded, this is not: a repeat of a key held here is
// always answered with its outcome.
export const handledPrintKeys = new Map<string, HeldJob>();
const heldSlot = (pairing: string, key: string) => `${pairing}\n${key}`;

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

// The declared length of a document, as the size its upload will reach.
function declaredSize(res: Response): number | undefined {
  const text = res.headers?.get('content-length') ?? '';
  return /^\s*\d+\s*$/.test(text) ? Number(text) : undefined;
}

// A piece the host did not take (over its bound, or its store full) fails
// the download as a whole.
const uploaded = (upload: Promise<string>) => upload.catch(() => {
  throw new Error('');
});

// The document at `url`, posted to the host as it comes: resolves with the
// upload's token. `stop` ends it early, as its time limit does.
async function downloadDocument(url: string, stop: AbortSignal): Promise<string> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), DOWNLOAD_TIMEOUT_MS);
  const onStop = () => abort.abort();
  stop.addEventListener('abort', onStop, { once: true });
  try {
    // No headers of our own: the device token never goes to a document host.
    // Low priority: a burst of downloads leaves the REST calls their share.
    const res = await hostFetch(url, { method: 'GET', signal: abort.signal, priority: 'low' });
    if (res.status < 200 || res.status > 299) {
      void res.body?.cancel().catch(() => {});
      throw new Error(downloadStatusText(res.status));
    }
    const contentType = res.headers?.get('content-type') ?? null;
    const total = declaredSize(res);
    // Each piece goes to the host as it comes, one after the other, while
    // the body is read on: a page that stops reading leaves the web view
    // holding what keeps arriving. The first is checked before anything is
    // posted. Counted as it comes: a document larger than the host can store
    // fails the job the moment it passes that size, however long its body
    // goes on; so does one whose piece the host refused.
    let upload: Promise<string> | null = null;
    let refusedPiece = false;
    const size = await readBodyInPieces(res, (piece) => {
      if (refusedPiece) throw new Error('');
      if (upload === null) {
        const refused = notADocument(piece, contentType);
        if (refused) throw new Error(refused);
        upload = uploadPiece(piece, undefined, total);
      } else {
        upload = upload.then((into) => uploadPiece(piece, into));
      }
      upload.catch(() => void (refusedPiece = true));
    }).catch((err) => {
      throw err instanceof Error && err.message === BODY_TOO_LARGE ? new Error('') : err;
    });
    if (size === 0 || upload === null) throw new Error(notADocument(new Uint8Array(0), contentType) ?? '');
    return await uploaded(upload);
  } catch (err) {
    // A timed-out download gets the download fallback, not the abort's own text.
    if (abort.signal.aborted) throw new Error('');
    throw err;
  } finally {
    clearTimeout(timer);
    stop.removeEventListener('abort', onStop);
  }
}

// The finished upload stored as a file of its own; gives the file's path.
async function storeDocument(token: string, fileName: string): Promise<string> {
  return String(await invokeCommand('write_temp_file', { fileName, bytes: storedUpload(token) }));
}

export async function printJob(req: PrintJobRequest, steps: PrintSteps = {}): Promise<void> {
  if (!isInHost()) throw new Error(PRINT_TEXTS.outsideHost);
  const { copies, sides } = printSettings(req.settings);
  // Checked before anything is fetched: such a job is never printed.
  if (copies === null) throw new Error(PRINT_TEXTS.badCopies);
  // The printer list is asked for while the document downloads: neither
  // needs the other, and each takes a while. The printer is still chosen
  // before anything is stored, and a job with no printer to go to stops its
  // download and fails with the printer's text, as if it had never started.
  const stop = new AbortController();
  const download = downloadDocument(req.documentUrl, stop.signal);
  download.catch(() => {});
  let printers: PrinterInfo[];
  try {
    printers = await listPrinters();
  } catch (err) {
    stop.abort();
    throw new Error(errorText(err, PRINT_TEXTS.listFailed));
  }
  const choice = choosePrinter(printers, req.printerOsName);
  if (!choice.ok) {
    stop.abort();
    throw new Error(choice.reason === 'none' ? PRINT_TEXTS.noPrinter : PRINT_TEXTS.notReady);
  }
  let filePath: string;
  try {
    filePath = await storeDocument(await download, printFileName(req.jobId, Date.now()));
  } catch (err) {
    throw new Error(errorText(err, PRINT_TEXTS.downloadFailed));
  }
  await steps.atPrinter?.();
  try {
    await invokeCommand('print_document', { filePath, printerId: choice.id, copies, sides });
  } catch (err) {
    throw new Error(errorText(err, PRINT_TEXTS.printFailed));
  }
}

function outcomeReport(job: PrintJob, key: string | null, failure: string | null, pairing: string, notify: string | null): OutcomeReport {
  return failure === null
    ? { type: 'print.completed', payload: completedPayload(job), key, pairing, notify }
    : { type: 'print.failed', payload: failedPayload(job, failure), key, pairing, notify };
}

function fromLedger(entry: LedgerEntry): PrintJob {
  return { print_job_id: entry.print_job_id, order_id: entry.order_id, printer_os_name: entry.printer_os_name };
}

// The pairing of the channel that is open: the digest of its device token.
// Before any channel opened (a test driving the agent alone) it is ''.
let pairing: Promise<string> = Promise.resolve('');
let pairingToken: string | null = null;

/** The channel of `token` is the one jobs come on and reports go out on from now on. */
export function enterPairing(token: string): void {
  if (token === pairingToken) return;
  pairingToken = token;
  pairing = pairingTag(token);
}

const taken = new Set<string>();

// Once per page and pairing: the keys of the pairing's printed jobs are held
// again, and outcomes that never went out wait for its channel. A job cut off
// at the printer is told to the operator when its failure goes out.
async function takeLedger(tag: string): Promise<void> {
  await openLedger(tag, PRINT_TEXTS.interrupted);
  if (taken.has(tag)) return;
  taken.add(tag);
  for (const entry of ledgerEntries(tag)) {
    const phase = entry.phase === 'printing' ? 'failed' : entry.phase;
    handledPrintKeys.set(heldSlot(tag, entry.key), { phase, reason: entry.reason });
    if (entry.reported) continue;
    const failure = phase === 'failed' ? entry.reason ?? PRINT_TEXTS.jobFailed : null;
    const notify = phase === 'failed' && failure === PRINT_TEXTS.interrupted ? failure : null;
    queueReport(outcomeReport(fromLedger(entry), entry.key, failure, tag, notify));
  }
}

function sendWaiting(tag: string, callbacks: PrintCallbacks): void {
  flushReports(tag, (report) => {
    if (report.key === null) return;
    void markReported(tag, report.key);
    if (report.notify !== null) {
      const orderId = report.payload.order_id;
      callbacks.onPrintFailed?.(report.notify, { key: report.key, order_id: typeof orderId === 'string' || typeof orderId === 'number' ? orderId : null });
    }
  });
}

/** Sends every outcome that waits for the channel; called when it connects. */
export async function flushPrintReports(callbacks: PrintCallbacks = {}): Promise<void> {
  try {
    const tag = await pairing;
    await takeLedger(tag);
    sendWaiting(tag, callbacks);
  } catch {
    // the next connection tries again
  }
}

function report(job: PrintJob, key: string | null, failure: string | null, tag: string, callbacks: PrintCallbacks): void {
  queueReport(outcomeReport(job, key, failure, tag, null));
  sendWaiting(tag, callbacks);
}

// True only when the job printed now.
export async function handlePrintDispatch(job: PrintJob, callbacks: PrintCallbacks = {}): Promise<boolean> {
  const tag = await pairing;
  await takeLedger(tag);
  // From here to taking the key nothing is awaited, so that a repeat that
  // arrives while the job runs finds its key taken.
  const key = jobKey(job);
  const held = key === null ? undefined : handledPrintKeys.get(heldSlot(tag, key));
  if (held) {
    // A job that has ended is dispatched again when its report did not
    // arrive: the outcome is sent again and nothing is printed. A job still
    // running sends its outcome when it ends.
    if (held.phase !== 'running') {
      report(job, key, held.phase === 'failed' ? held.reason ?? PRINT_TEXTS.jobFailed : null, tag, callbacks);
    }
    return false;
  }
  if (key !== null) handledPrintKeys.set(heldSlot(tag, key), { phase: 'running' });
  try {
    await printJob({
      documentUrl: String(job.document_url ?? ''),
      printerOsName: job.printer_os_name,
      settings: job.settings,
      jobId: job.print_job_id,
    }, {
      // From here the job may print even if this program does not live to
      // see the answer: the record of it is on the disk before it goes. The
      // host writes it before it takes the print command sent after it, so
      // the command goes as soon as the record is on its way; a record that
      // cannot be written does not hold the job back, as ever.
      atPrinter: () => {
        if (key === null) return undefined;
        void recordJob(tag, key, job, 'printing', null, Date.now());
        return ledgerWritesSent();
      },
    });
  } catch (err) {
    if (key !== null) {
      handledPrintKeys.delete(heldSlot(tag, key));
      // gone from the disk before the failure is told, so that no restart
      // reports this job as cut off at the printer
      await forgetJob(tag, key);
    }
    const text = failureText(err, PRINT_TEXTS.jobFailed);
    report(job, null, text, tag, {});
    try {
      callbacks.onPrintFailed?.(text);
    } catch {
      // the owner's toast must not turn a reported failure into an unhandled one
    }
    return false;
  }
  if (key !== null) {
    // The outcome is on the disk before its report goes out: a restart then
    // sends the same outcome again, never a contradicting one.
    await recordJob(tag, key, job, 'completed', null, Date.now());
    handledPrintKeys.set(heldSlot(tag, key), { phase: 'completed', reason: null });
  }
  report(job, key, null, tag, callbacks);
  return true;
}
