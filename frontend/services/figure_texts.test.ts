// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { countText, deltaHint } from './figure_texts';

describe('figure texts', () => {
  it.each([
    [-5, { arrow: '↓', text: '5% عن أمس', positive: false }],
    [0, { arrow: '↑', text: '0% عن أمس', positive: true }],
    [12.5, { arrow: '↑', text: '12.5% عن أمس', positive: true }],
    [undefined, { arrow: null, text: '—', positive: false }],
    ['7', { arrow: null, text: '—', positive: false }],
  ])('delta %j', (delta, expected) => {
    expect(deltaHint(delta, '% عن أمس')).toEqual(expected);
  });

  it('shows a missing figure as a dash', () => {
    expect([countText(3), countText(0), countText(null), countText('3')]).toEqual(['3', '0', '—', '—']);
  });
});
