// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { amountParts } from './stat_card';

describe('stat card', () => {
  it.each([
    ['  12.500 ر.ع ', { figure: '12.500', rest: 'ر.ع' }],
    ['1,250.000', { figure: '1,250.000', rest: '' }],
    ['ر.ع 5', { figure: 'ر.ع 5', rest: '' }],
    ['   ', { figure: '—', rest: '' }],
  ])('amount %j', (amount, expected) => {
    expect(amountParts(amount)).toEqual(expected);
  });
});
