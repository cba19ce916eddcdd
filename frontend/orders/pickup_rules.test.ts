// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Order } from '../services/record_types';
import { pickupAction, pickupNumber, pickupResults, READY_LIMIT } from './pickup_rules';

const o = (id: string, extra: Partial<Order> = {}): Order => ({ id, status: 'ready', payment_status: 'unpaid', created_at: '', ...extra });
const ids = (list: Order[]) => list.map((x) => x.id);

describe('pickup search', () => {
  const orders = [
    o('ord-aa', { display_number: 'D-77', order_number: '#1077', customer_name: 'Sara Al-Harthy', customer_phone: '+96899887766', status: 'ready' }),
    o('ord-bb', { order_number: '#1078', customer_name: 'محمد', customer_phone: '+96892223344', status: 'printing' }),
    o('ORD-CC', { customer_phone: null, customer_name: null, status: 'queued' }),
    o('ord-dd', { display_number: '1080', status: 'payment_pending', customer_phone: '+96890007766' }),
  ];
  it.each([
    ['', ['ord-aa']],
    ['   ', ['ord-aa']],
    ['  SARA ', ['ord-aa']],
    ['harthy', ['ord-aa']],
    ['d-77', ['ord-aa']],
    // the display number is searched, the order number only without one
    ['#1077', []],
    ['#1078', ['ord-bb']],
    ['7766', ['ord-aa', 'ord-dd']],
    ['محمد', ['ord-bb']],
    // the id as stored: lower-cased query letters do not meet its capitals
    ['ORD-CC', []],
    ['ord-', ['ord-aa', 'ord-bb', 'ord-dd']],
    ['zzz', []],
  ])('%j finds %j', (query, expected) => {
    expect(ids(pickupResults(orders, query))).toEqual(expected);
  });

  it('lists at most the first 30 ready orders for a blank query; the 31st is found by search', () => {
    const many = Array.from({ length: READY_LIMIT + 1 }, (_, i) => o(`r-${i}`, { display_number: `N${i}` }));
    const list = [o('q', { status: 'queued' }), ...many];
    expect(ids(pickupResults(list, ''))).toEqual(many.slice(0, 30).map((x) => x.id));
    expect(ids(pickupResults(list, 'n30'))).toEqual(['r-30']);
  });

  it.each([
    [{ display_number: 'D1', order_number: '#1' }, 'D1'],
    [{ display_number: null, order_number: '#1' }, '#1'],
    [{ display_number: '', order_number: null }, 'c0ffee42'],
  ])('shows the number %j as %s', (fields, text) => {
    expect(pickupNumber(o('c0ffee42-rest', fields))).toBe(text);
  });
});

describe('pickup button', () => {
  it.each([
    ['ready', 'paid', 'collect'],
    ['ready', 'verified', 'collect'],
    ['printing', 'paid', null],
    ['awaiting_finishing', 'succeeded', null],
    ['ready', 'unpaid', 'pay_collect'],
    ['printing', 'pending', 'pay_collect'],
    ['queued', 'under_review', 'pay_collect'],
  ])('%s and %s: %s', (status, payment, action) => {
    expect(pickupAction(o('x', { status, payment_status: payment }), new Set())).toBe(action);
  });

  it('an order paid at this desk is only handed over, never charged again', () => {
    const paidHere = new Set(['x']);
    expect(pickupAction(o('x', { status: 'ready', payment_status: 'unpaid' }), paidHere)).toBe('collect');
    expect(pickupAction(o('x', { status: 'printing', payment_status: 'unpaid' }), paidHere)).toBe(null);
    expect(pickupAction(o('y', { status: 'ready', payment_status: 'unpaid' }), paidHere)).toBe('pay_collect');
  });
});
