import { errorText } from '../services/api';
import { failureText } from '../services/failure_text';
import { hostFetch, invokeCommand, isInHost } from '../services/host';
import { sendChannelMessage } from './channel_link';
import { completedPayload, failedPayload, jobKey, printFileName, printSettings, type PrintJob } from './job_rules';
import { choosePrinter, type PrinterInfo } from './printer_choice';

export type { PrinterInfo };
import { downloadStatusText, PRINT_TEXTS } from './texts';

export interface PrintJobRequest {
  documentUrl: string;
  printerOsName?: string | null;
  settings?: PrintJob['settings'];
  jobId?: string | number | null;
}

export interface PrintCallbacks {
  onPrintFailed?: (text: string) => void;
}

// A download that never ends would hold its key for the life of the page
// and leave the back end without a report.
export const DOWNLOAD_TIMEOUT_MS = 180_000;

// Keys of jobs taken in hand in this window; a key leaves only when its job fails.
export const handledPrintKeys = new Set<string>();

export async function listPrinters(): Promise<PrinterInfo[]> {
  if (!isInHost()) return [];
  try {
    const list = await invokeCommand('list_printers', {});
    return Array.isArray(list) ? (list as PrinterInfo[]) : [];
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
    if (res.status < 200 || res.status > 299) throw new Error(downloadStatusText(res.status));
    bytes = new Uint8Array(await res.arrayBuffer());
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

export async function printJob(req: PrintJobRequest): Promise<void> {
  if (!isInHost()) throw new Error(PRINT_TEXTS.outsideHost);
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
  const { copies, sides } = printSettings(req.settings);
  try {
    await invokeCommand('print_document', { filePath, printerId: choice.id, copies, sides });
  } catch (err) {
    throw new Error(errorText(err, PRINT_TEXTS.printFailed));
  }
}


// True only when the job printed now.
export async function handlePrintDispatch(job: PrintJob, callbacks: PrintCallbacks = {}): Promise<boolean> {
  const key = jobKey(job);
  if (key !== null && handledPrintKeys.has(key)) return false;
  // Taken before the first await, so a repeat during printing is dropped.
  if (key !== null) handledPrintKeys.add(key);
  try {
    await printJob({
      documentUrl: String(job.document_url ?? ''),
      printerOsName: job.printer_os_name,
      settings: job.settings,
      jobId: job.print_job_id,
    });
  } catch (err) {
    if (key !== null) handledPrintKeys.delete(key);
    const text = failureText(err, PRINT_TEXTS.jobFailed);
    sendChannelMessage('print.failed', failedPayload(job, text));
    try {
      callbacks.onPrintFailed?.(text);
    } catch {
      // the owner's toast must not turn a reported failure into an unhandled one
    }
    return false;
  }
  sendChannelMessage('print.completed', completedPayload(job));
  return true;
}
