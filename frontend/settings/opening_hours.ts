// The store's week of opening hours as the settings screen edits it:
// seven entries, Saturday (0) to Friday (6).
import type { OpeningHoursDay } from '../services/record_types';

export const DEFAULT_OPEN_TIME = '08:00';
export const DEFAULT_CLOSE_TIME = '22:00';

export function defaultOpeningHours(): OpeningHoursDay[] {
  return Array.from({ length: 7 }, (_, day) => ({
    day_of_week: day,
    open_time: DEFAULT_OPEN_TIME,
    close_time: DEFAULT_CLOSE_TIME,
    is_closed: false,
  }));
}

type StoredDay = Partial<Record<keyof OpeningHoursDay, unknown>>;

const timeOr = (value: unknown, fallback: string) => (typeof value === 'string' && value !== '' ? value : fallback);

/** The stored entries laid over the default week; days outside 0-6 are skipped, a later entry wins. */
export function mergeOpeningHours(stored: readonly StoredDay[] | null | undefined): OpeningHoursDay[] {
  const week = defaultOpeningHours();
  if (!Array.isArray(stored)) return week;
  for (const entry of stored) {
    const day = entry?.day_of_week;
    if (typeof day !== 'number' || !Number.isInteger(day) || day < 0 || day > 6) continue;
    week[day] = {
      day_of_week: day,
      open_time: timeOr(entry.open_time, DEFAULT_OPEN_TIME),
      close_time: timeOr(entry.close_time, DEFAULT_CLOSE_TIME),
      is_closed: entry.is_closed === true,
    };
  }
  return week;
}

export type DayChange = Partial<Pick<OpeningHoursDay, 'open_time' | 'close_time' | 'is_closed'>>;

export function updateDay(week: readonly OpeningHoursDay[], day: number, change: DayChange): OpeningHoursDay[] {
  return week.map((entry) => (entry.day_of_week === day ? { ...entry, ...change } : entry));
}

export function hoursDiffer(week: readonly OpeningHoursDay[], baseline: readonly OpeningHoursDay[]): boolean {
  if (week.length !== baseline.length) return true;
  return week.some((entry, i) => {
    const other = baseline[i];
    return (
      entry.day_of_week !== other.day_of_week ||
      entry.open_time !== other.open_time ||
      entry.close_time !== other.close_time ||
      entry.is_closed !== other.is_closed
    );
  });
}
