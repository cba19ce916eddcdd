// Times of day as the time picker reads and writes them ("08:00").

export interface TimeOfDay {
  hour: number;
  minute: number;
}

const LEADING_TIME = /^(\d{1,2}):(\d{1,2})/;

const clamp = (n: number, low: number, high: number) => Math.min(high, Math.max(low, n));

/** Hours and minutes at the start of the text; 08:00 when it does not begin that way; held to range. */
export function parseTime(text: string | null | undefined): TimeOfDay {
  const match = LEADING_TIME.exec(text ?? '');
  const hour = match ? Number(match[1]) : 8;
  const minute = match ? Number(match[2]) : 0;
  return { hour: clamp(hour, 0, 23), minute: clamp(minute, 0, 59) };
}

export const twoDigits = (n: number) => String(n).padStart(2, '0');

export function formatTime({ hour, minute }: TimeOfDay): string {
  return `${twoDigits(hour)}:${twoDigits(minute)}`;
}

/** The quarter hours plus the given minute, ascending, each once. */
export function minuteChoices(minute: number): number[] {
  return [...new Set([0, 15, 30, 45, minute])].sort((a, b) => a - b);
}

export const HOURS: readonly number[] = Array.from({ length: 24 }, (_, h) => h);
