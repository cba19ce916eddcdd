import type { Language } from '../i18n/language';
import { localeOf, muscatFormatter } from '../services/display_texts';

// What toLocaleString shows when given no fields, from a formatter kept for
// the reports' many rows.
const DATE_AND_TIME = { year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric' } as const;

/** An instant in Muscat in the locale's default date-and-time style; "—" when absent or unreadable. */
export function muscatDateTime(time: string | number | Date | null | undefined, language: Language): string {
  if (time === null || time === undefined || time === '') return '—';
  const date = time instanceof Date ? time : new Date(time);
  if (!Number.isFinite(date.getTime())) return '—';
  try {
    return muscatFormatter(localeOf(language), DATE_AND_TIME).format(date);
  } catch {
    return '—';
  }
}
