import { describe, expect, it } from 'vitest';
import { amountParts, countText, deltaHint, keepSelection } from './dashboard_rules';
import { newestAnswer } from './newest_answer';

const rows = (...ids: string[]) => ids.map((id) => ({ id, status: 'queued', payment_status: 'paid', created_at: '' }));

describe('dashboard rules', () => {
  it.each([
    [-5, { arrow: '↓', text: '5% عن أمس', positive: false }],
    [0, { arrow: '↑', text: '0% عن أمس', positive: true }],
    [12.5, { arrow: '↑', text: '12.5% عن أمس', positive: true }],
    [undefined, { arrow: null, text: '—', positive: false }],
    ['7', { arrow: null, text: '—', positive: false }],
  ])('delta %j', (delta, expected) => {
    expect(deltaHint(delta, '% عن أمس')).toEqual(expected);
  });

  it.each([
    ['  12.500 ر.ع ', { figure: '12.500', rest: 'ر.ع' }],
    ['1,250.000', { figure: '1,250.000', rest: '' }],
    ['ر.ع 5', { figure: 'ر.ع 5', rest: '' }],
    ['   ', { figure: '—', rest: '' }],
  ])('amount %j', (amount, expected) => {
    expect(amountParts(amount)).toEqual(expected);
  });

  it('shows a missing figure as a dash', () => {
    expect([countText(3), countText(0), countText(null), countText('3')]).toEqual(['3', '0', '—', '—']);
  });

  it('keeps a listed selection, else takes the first order, else none', () => {
    expect(keepSelection(rows('a', 'b'), 'b')).toBe('b');
    expect(keepSelection(rows('a', 'c'), 'b')).toBe('a');
    expect(keepSelection([], 'b')).toBeNull();
  });

  it('applies an answer unless a later load\'s answer came first, and nothing after stop', () => {
    const loads = newestAnswer();
    // answers in the order they were asked for: each is applied
    const [a, b] = [loads.start(), loads.start()];
    expect([a(), b()]).toEqual([true, true]);
    // a later load answers first: the earlier answer is dropped
    const [c, d] = [loads.start(), loads.start()];
    expect([d(), c()]).toEqual([true, false]);
    // the earlier of two running loads answers first: applied, the later one too
    const [e, f] = [loads.start(), loads.start()];
    expect([e(), f()]).toEqual([true, true]);
    const g = loads.start();
    loads.stop();
    expect(g()).toBe(false);
  });
});
