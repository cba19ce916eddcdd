import { describe, expect, it } from 'vitest';
import { compareNumber, compareText, nextSort } from './column_sort';

describe('sorting helpers', () => {
  it.each([
    ['time', 'desc', 'time', 'desc', { key: 'time', dir: 'asc' }],
    ['time', 'asc', 'time', 'desc', { key: 'time', dir: 'desc' }],
    ['time', 'desc', 'customer', 'asc', { key: 'customer', dir: 'asc' }],
    ['customer', 'asc', 'time', 'desc', { key: 'time', dir: 'desc' }],
    ['customer', 'asc', 'phone', undefined, { key: 'phone', dir: 'asc' }],
  ] as const)('nextSort %s %s click %s', (key, dir, clicked, def, expected) => {
    expect(nextSort(key, dir, clicked, def)).toEqual(expected);
  });

  it('compares text numerically, without case, in both directions', () => {
    expect(compareText('طلب 2', 'طلب 10', 'asc')).toBeLessThan(0);
    expect(compareText('طلب 2', 'طلب 10', 'desc')).toBeGreaterThan(0);
    expect(compareText('ali', 'ALI', 'asc')).toBe(0);
    expect(compareNumber(1, 5, 'asc')).toBe(-4);
    expect(compareNumber(1, 5, 'desc')).toBe(4);
  });
});
