// Writing the exports: through the host's save dialog and report opener, or,
// outside the host, as a browser download and a new browser window.
import { invokeCommand, isInHost } from '../services/host';
import { csvText, stampedName, type Sheet } from './csv';
import { reportHtml, type PrintableReport } from './html_report';

export type SaveResult = 'saved' | 'cancelled';
export type ReportResult = 'opened' | SaveResult;

export const DOWNLOAD_RELEASE_MS = 1_500;
export const WINDOW_RELEASE_MS = 60_000;

function download(fileName: string, text: string, type: string): void {
  const address = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = address;
  link.download = fileName;
  link.rel = 'noopener';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), DOWNLOAD_RELEASE_MS);
}

export async function saveExport(fileName: string, text: string, filterName: string, extensions: string[]): Promise<SaveResult> {
  if (isInHost()) {
    const path = await invokeCommand<string | null>('save_export_file', { defaultName: fileName, contents: text, filterName, extensions });
    return typeof path === 'string' && path !== '' ? 'saved' : 'cancelled';
  }
  download(fileName, text, extensions.includes('csv') ? 'text/csv;charset=utf-8' : 'text/html;charset=utf-8');
  return 'saved';
}

export function exportSheetsCsv(baseName: string, sheets: Sheet[], now: Date = new Date()): Promise<SaveResult> {
  return saveExport(stampedName(baseName, 'csv', now), csvText(sheets), 'Excel CSV', ['csv']);
}

export async function openPrintableReport(report: PrintableReport, now: Date = new Date()): Promise<ReportResult> {
  const html = reportHtml(report, now);
  if (isInHost()) {
    await invokeCommand<string>('open_html_report', { contents: html });
    return 'opened';
  }
  const address = URL.createObjectURL(new Blob([html], { type: 'text/html;charset=utf-8' }));
  // With "noopener" the browser answers null even when the window opened, so
  // the new window's opener is cut here instead.
  const opened = window.open(address, '_blank');
  if (opened) opened.opener = null;
  if (!opened) {
    try {
      return await saveExport(stampedName(report.title, 'html', now), html, 'HTML', ['html']);
    } finally {
      setTimeout(() => URL.revokeObjectURL(address), DOWNLOAD_RELEASE_MS);
    }
  }
  setTimeout(() => URL.revokeObjectURL(address), WINDOW_RELEASE_MS);
  return 'opened';
}
