// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { keepSelection } from './dashboard_rules';

const rows = (...ids: string[]) => ids.map((id) => ({ id, status: 'queued', payment_status: 'paid', created_at: '' }));

describe('dashboard rules', () => {
  it('keeps a listed selection, else takes the first order, else none', () => {
    expect(keepSelection(rows('a', 'b'), 'b')).toBe('b');
    expect(keepSelection(rows('a', 'c'), 'b')).toBe('a');
    expect(keepSelection([], 'b')).toBeNull();
  });
});
