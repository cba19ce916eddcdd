import { describe, expect, it } from 'vitest';
import { applyPoll, watcherLabel } from './new_orders';

const o = (id: string, extra: Record<string, unknown> = {}) => ({ id, status: 'queued', payment_status: 'paid', created_at: '', ...extra });

describe('new-order watcher rules', () => {
  it('seeds on the first answer without announcing', () => {
    const r = applyPoll(null, [o('a'), o('b')]);
    expect(r.announce).toEqual([]);
    expect([...r.known!]).toEqual(['a', 'b']);
  });

  it('keeps the known ids on an answer that is not a list', () => {
    const known = new Set(['a']);
    expect(applyPoll(known, { orders: [] })).toEqual({ known, announce: [] });
    expect(applyPoll(null, 'oops')).toEqual({ known: null, announce: [] });
  });

  it('announces new ids in answer order and forgets those that left', () => {
    const r = applyPoll(new Set(['a', 'gone']), [o('c', { order_number: '#77', customer_name: 'Sara' }), o('a'), o('d1234567890')]);
    expect(r.announce).toEqual([
      { id: 'c', label: '#77', customer: 'Sara' },
      { id: 'd1234567890', label: '#d1234567', customer: null },
    ]);
    expect([...r.known!].sort()).toEqual(['a', 'c', 'd1234567890']);
    expect(applyPoll(r.known, [o('gone')]).announce.map((a) => a.id)).toEqual(['gone']);
  });

  it('labels by order number, else the id, with one leading #', () => {
    expect(watcherLabel({ id: 'x', order_number: '15' })).toBe('#15');
    expect(watcherLabel({ id: 'abcdefghij', order_number: '' })).toBe('#abcdefgh');
  });
});
