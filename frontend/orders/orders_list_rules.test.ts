// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Order } from '../services/record_types';
import { amountForSort, FILTER_CHIPS, inFilter, listRows, type FilterId, type ListSortKey } from './orders_list_rules';
import type { SortDir } from '../ui/column_sort';

const o = (id: string, extra: Partial<Order> = {}): Order => ({ id, status: 'queued', payment_status: 'unpaid', created_at: '', ...extra });
const ids = (list: Order[]) => list.map((x) => x.id);

describe('orders list filter chips', () => {
  const statuses = ['printing', 'queued', 'preparing', 'ready', 'needs_review', 'review_pending', 'payment_pending', 'awaiting_finishing', 'submitted', 'Ready'];
  it.each([
    ['all', statuses],
    ['printing', ['printing', 'queued', 'preparing']],
    ['ready', ['ready']],
    ['needs_review', ['needs_review']],
    ['review_pending', ['review_pending']],
    ['payment_pending', ['payment_pending']],
  ] as [FilterId, string[]][])('%s holds exactly %j', (filter, members) => {
    expect(statuses.filter((s) => inFilter(o('x', { status: s }), filter))).toEqual(members);
  });

  it('keeps the six chips in their order', () => {
    expect(FILTER_CHIPS.map((c) => c.id)).toEqual(['all', 'printing', 'ready', 'needs_review', 'review_pending', 'payment_pending']);
  });

  it('counts the rows of the current filter only', () => {
    const orders = [o('a', { status: 'ready' }), o('b', { status: 'queued' }), o('c', { status: 'submitted' })];
    expect(listRows(orders, 'ready', 'order', 'desc', 'ar')).toHaveLength(1);
    expect(listRows(orders, 'payment_pending', 'order', 'desc', 'ar')).toHaveLength(0);
    expect(listRows(orders, 'all', 'order', 'desc', 'ar')).toHaveLength(3);
  });
});

describe('orders list sorting', () => {
  const orders = [
    o('a', { order_number: '#9', customer_name: 'ali', status: 'ready', payment_status: 'paid', total_baisa: 500 }),
    o('b', { order_number: '#10', customer_name: 'Basma', status: 'queued', payment_status: 'unpaid', total: 2000 }),
    o('c', { order_number: '#2', customer_name: null, status: 'printing', payment_status: 'verified' }),
    o('d', { order_number: '#9', customer_name: 'ALI', status: 'ready', payment_status: 'paid', total_baisa: 500 }),
  ];
  it.each([
    ['order', 'asc', 'ar', ['c', 'a', 'd', 'b']],
    ['order', 'desc', 'ar', ['b', 'a', 'd', 'c']],
    ['customer', 'asc', 'ar', ['c', 'a', 'd', 'b']],
    // Arabic labels: جاهز للاستلام, في الطابور, قيد الطباعة
    ['status', 'asc', 'ar', ['a', 'd', 'b', 'c']],
    // English labels: Printing, Queued, Ready for Pickup
    ['status', 'asc', 'en', ['c', 'b', 'a', 'd']],
    ['payment', 'asc', 'en', ['a', 'd', 'b', 'c']],
    ['amount', 'desc', 'ar', ['b', 'a', 'd', 'c']],
    ['amount', 'asc', 'en', ['c', 'a', 'd', 'b']],
  ] as [ListSortKey, SortDir, 'ar' | 'en', string[]][])('%s %s in %s', (key, dir, language, expected) => {
    expect(ids(listRows(orders, 'all', key, dir, language))).toEqual(expected);
  });

  it('reads the amount from total_baisa, else total, else 0', () => {
    expect([amountForSort({ total_baisa: 700, total: 900 }), amountForSort({ total_baisa: null, total: 900 }), amountForSort({})]).toEqual([700, 900, 0]);
  });
});
