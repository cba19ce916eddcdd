// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { defaultOpeningHours, hoursDiffer, mergeOpeningHours, updateDay } from './opening_hours';

const day = (d: number, open = '08:00', close = '22:00', closed = false) => ({ day_of_week: d, open_time: open, close_time: close, is_closed: closed });

describe('mergeOpeningHours', () => {
  it.each<[string, unknown, Record<number, ReturnType<typeof day>>]>([
    ['a missing list gives the default week', undefined, {}],
    ['an empty list gives the default week', [], {}],
    ['days 7 and -1 are skipped', [day(7, '01:00'), day(-1, '02:00')], {}],
    ['the later entry for a day wins, in day order whatever the stored order', [day(6, '10:00'), day(2, '09:00'), day(2, '11:00', '12:00', true)],
      { 2: day(2, '11:00', '12:00', true), 6: day(6, '10:00') }],
    ['empty and missing times take the defaults; is_closed is true only when stored true',
      [{ day_of_week: 3, open_time: '', close_time: null, is_closed: null }, { day_of_week: 4, is_closed: 'yes' }], {}],
    ['seconds are kept as stored', [day(1, '08:30:00', '21:15:30')], { 1: day(1, '08:30:00', '21:15:30') }],
  ])('%s', (_name, stored, changed) => {
    const expected = defaultOpeningHours().map((entry) => changed[entry.day_of_week] ?? entry);
    expect(mergeOpeningHours(stored as never)).toEqual(expected);
  });
});

describe('updateDay and the hours comparison', () => {
  it('changes only the named members of one day; a closed day keeps its times', () => {
    const week = defaultOpeningHours();
    const closed = updateDay(week, 5, { is_closed: true });
    expect(closed[5]).toEqual(day(5, '08:00', '22:00', true));
    expect(closed.filter((_, i) => i !== 5)).toEqual(week.filter((_, i) => i !== 5));
    expect(hoursDiffer(closed, week)).toBe(true);
    expect(hoursDiffer(updateDay(closed, 5, { is_closed: false }), week)).toBe(false);
  });

  it('accepts a closing time before the opening time unchanged', () => {
    const late = updateDay(updateDay(defaultOpeningHours(), 0, { open_time: '20:00' }), 0, { close_time: '02:00' });
    expect(late[0]).toEqual(day(0, '20:00', '02:00'));
  });
});
