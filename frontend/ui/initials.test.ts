// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { t } from '../i18n/language';
import { initials } from './initials';

describe('initials', () => {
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
    expect(initials(name, '?')).toBe(expected);
  });

  it.each(['', '   ', '--', ' – — ', null, undefined])('blank or dash-only %j falls back to the dictionary letter', (name) => {
    expect(initials(name, t('common.initials_fallback', undefined, 'ar'))).toBe('م');
    expect(initials(name, t('common.initials_fallback', undefined, 'en'))).toBe('S');
  });
});
