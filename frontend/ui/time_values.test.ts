// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatTime, minuteChoices, parseTime } from './time_values';

describe('time values', () => {
  it.each<[string | null | undefined, string]>([
    ['08:00', '08:00'], ['7:5', '07:05'], ['08:30:15', '08:30'], ['24:00', '23:00'], ['12:75', '12:59'],
    ['', '08:00'], [null, '08:00'], [undefined, '08:00'], ['8', '08:00'], [' 09:00', '08:00'], ['٠٩:٠٠', '08:00'], ['123:00', '08:00'],
  ])('%j is shown as %s', (text, shown) => {
    expect(formatTime(parseTime(text))).toBe(shown);
  });

  it('offers the quarter hours and the current minute once, ascending', () => {
    expect(minuteChoices(7)).toEqual([0, 7, 15, 30, 45]);
    expect(minuteChoices(15)).toEqual([0, 15, 30, 45]);
    expect(minuteChoices(59)).toEqual([0, 15, 30, 45, 59]);
  });
});
