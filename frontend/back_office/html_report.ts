// The printable report: one HTML document that opens the print dialog by itself.
import { t } from '../i18n/language';
import { muscatDateTime } from './date_time';

export interface ReportTable {
  title: string;
  headers: string[];
  rows: string[][];
}

export interface PrintableReport {
  title: string;
  storeName?: string | null;
  summary: Array<{ label: string; value: string }>;
  tables: ReportTable[];
  language: 'ar' | 'en';
}

export function escapeHtml(text: string): string {
  return text.split('&').join('&amp;').split('<').join('&lt;').split('>').join('&gt;').split('"').join('&quot;');
}

const CELL = 'padding:8px;border:1px solid #ddd';

function summaryTable(rows: PrintableReport['summary']): string {
  const body = rows
    .map((r) => `<tr><td style="${CELL}">${escapeHtml(r.label)}</td><td style="${CELL};font-weight:600">${escapeHtml(r.value)}</td></tr>`)
    .join('');
  return `<table style="width:100%;border-collapse:collapse;font-size:13px;max-width:480px">${body}</table>`;
}

function dataTable(table: ReportTable, noData: string): string {
  const head = table.headers.map((h) => `<th style="${CELL};background:#f3f4f6">${escapeHtml(h)}</th>`).join('');
  const body = table.rows.length === 0
    ? `<tr><td colspan="${table.headers.length}" style="padding:12px;text-align:center;color:#666">${escapeHtml(noData)}</td></tr>`
    : table.rows.map((row) => `<tr>${row.map((v) => `<td style="${CELL}">${escapeHtml(v)}</td>`).join('')}</tr>`).join('');
  return `<h2 style="margin:24px 0 8px;font-size:16px">${escapeHtml(table.title)}</h2>`
    + `<table style="width:100%;border-collapse:collapse;font-size:12px"><thead><tr>${head}</tr></thead><tbody>${body}</tbody></table>`;
}

/** The report's 22 lines, joined by line feeds; every inserted text escaped. */
export function reportHtml(report: PrintableReport, now: Date = new Date()): string {
  const ar = report.language === 'ar';
  const word = (key: string) => t(`printed_report.${key}`, undefined, report.language);
  const store = report.storeName ? report.storeName : word('store');
  const title = escapeHtml(report.title);
  return [
    '<!DOCTYPE html>',
    `<html lang="${ar ? 'ar' : 'en'}" dir="${ar ? 'rtl' : 'ltr'}">`,
    '<head>',
    '<meta charset="utf-8" />',
    `<title>${title}</title>`,
    '<style>',
    '  body{font-family:"IBM Plex Sans Arabic","Segoe UI",Tahoma,sans-serif;color:#111;margin:32px;background:#fff}',
    '  h1{font-size:22px;margin:0 0 4px}',
    '  .meta{color:#555;font-size:13px;margin-bottom:20px}',
    '  @media print{body{margin:12px} .no-print{display:none!important}}',
    '</style>',
    '</head>',
    '<body>',
    `  <button class="no-print" onclick="window.print()" style="margin-bottom:16px;padding:8px 14px;border:0;border-radius:8px;background:#1f6feb;color:#fff;cursor:pointer">${escapeHtml(word('print'))}</button>`,
    `  <h1>${title}</h1>`,
    // each in its own direction: an Arabic name before an English time would take the time's digits into its run
    `  <p class="meta"><bdi>${escapeHtml(store)}</bdi> · <bdi>${escapeHtml(muscatDateTime(now, ar ? 'ar' : 'en'))}</bdi></p>`,
    `  <h2 style="font-size:16px;margin:0 0 8px">${escapeHtml(word('summary'))}</h2>`,
    `  ${summaryTable(report.summary)}`,
    `  ${report.tables.map((table) => dataTable(table, word('no_data'))).join('')}`,
    "  <script>window.addEventListener('load',function(){setTimeout(function(){window.print()},400)})</script>",
    '</body>',
    '</html>',
  ].join('\n');
}
