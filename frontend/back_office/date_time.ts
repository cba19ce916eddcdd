import type { Language } from '../i18n/language';
import { localeOf, MUSCAT_TIME_ZONE } from '../services/display_texts';

/** An instant in Muscat in the locale's default date-and-time style; "—" when absent or unreadable. */
export function muscatDateTime(time: string | number | Date | null | undefined, language: Language): string {
  if (time === null || time === undefined || time === '') return '—';
  const date = time instanceof Date ? time : new Date(time);
  if (!Number.isFinite(date.getTime())) return '—';
  try {
    return date.toLocaleString(localeOf(language), { timeZone: MUSCAT_TIME_ZONE });
  } catch {
    return '—';
  }
}
