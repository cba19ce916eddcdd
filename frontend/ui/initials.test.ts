import { afterEach, describe, expect, it } from 'vitest';
import { initials } from './initials';

describe('initials', () => {
  afterEach(() => localStorage.clear());

  it.each([
    ['Al Noor', 'AN'],
    ['A-B', 'AB'],
    ['Alnoor', 'Al'],
    ['  مكتبة   النور  الحديثة ', 'ما'],
    ['a_b/c|d', 'ab'],
    ['Al — Noor', 'AN'],
    ['x', 'x'],
    ['😀😁😂', '😀😁'],
  ])('%j gives %j', (name, expected) => {
    expect(initials(name)).toBe(expected);
  });

  it.each(['', '   ', '--', ' – — ', null, undefined])('blank or dash-only %j falls back by stored language', (name) => {
    expect(initials(name)).toBe('م');
    localStorage.setItem('nadr_language', 'en');
    expect(initials(name)).toBe('S');
    localStorage.setItem('nadr_language', 'fr');
    expect(initials(name)).toBe('م');
  });
});
