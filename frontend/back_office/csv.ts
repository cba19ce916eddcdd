// The CSV export: sheets one under the other, as a spreadsheet opens them.

export interface Sheet {
  name: string;
  headers: string[];
  rows: Array<Array<string | null | undefined>>;
}

export const CSV_BOM = '\ufeff';
const LINE_END = '\r\n';

const PLAIN_NUMBER = /^[+-]\d+(?:\.\d+)?$/;

/**
 * A text a spreadsheet would run as a formula gets a leading apostrophe, so
 * that it shows as text; a signed plain number ("+96891234567") stays.
 * Every cell goes through this: labels and amounts are built from the back
 * end's texts too, so no column can be trusted to hold only our own words.
 */
export function defuseFormula(text: string): string {
  if (text === '') return text;
  const first = text[0];
  if (first === '=' || first === '@' || first === '\t' || first === '\r') return `'${text}`;
  if ((first === '+' || first === '-') && !PLAIN_NUMBER.test(text)) return `'${text}`;
  return text;
}

/** One field, quoted when it must be; it does not defuse (see `csvField`). */
export function csvCell(value: string | number | null | undefined): string {
  if (value === null || value === undefined) return '';
  const text = String(value);
  return /[",\n\r]/.test(text) ? `"${text.split('"').join('""')}"` : text;
}

/** One field of the file: defused, then quoted. */
export function csvField(value: string | number | null | undefined): string {
  if (value === null || value === undefined) return '';
  return csvCell(defuseFormula(String(value)));
}

/** The whole file's text: BOM, then each sheet's name, headers and rows, and an empty line; CR LF throughout. */
export function csvText(sheets: Sheet[]): string {
  const lines: string[] = [];
  for (const sheet of sheets) {
    lines.push(defuseFormula(sheet.name));
    lines.push(sheet.headers.map(csvField).join(','));
    for (const row of sheet.rows) lines.push(row.map(csvField).join(','));
    lines.push('');
  }
  return CSV_BOM + lines.join(LINE_END);
}

const two = (n: number) => String(n).padStart(2, '0');

/** The computer's local date and time as YYYYMMDD-HHMM. */
export function exportStamp(now: Date = new Date()): string {
  return `${String(now.getFullYear()).padStart(4, '0')}${two(now.getMonth() + 1)}${two(now.getDate())}-${two(now.getHours())}${two(now.getMinutes())}`;
}

export function stampedName(base: string, extension: string, now: Date = new Date()): string {
  return `${base}-${exportStamp(now)}.${extension}`;
}
