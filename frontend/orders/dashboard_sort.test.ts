import { describe, expect, it } from 'vitest';
import { t } from '../i18n/language';
import type { Order } from '../services/record_types';
import { serviceLabel, sortOrders } from './dashboard_sort';

const ar = (key: string) => t(key, undefined, 'ar');
const o = (id: string, extra: Partial<Order> = {}): Order => ({ id, status: 'queued', payment_status: 'paid', created_at: '2026-01-01T00:00:00Z', ...extra });

describe('sorting helpers', () => {
  it('names the service by any colour item', () => {
    expect(serviceLabel(o('a', { items: [{ color_mode: 'bw' }, { color_mode: 'color' }] }), ar)).toBe('طباعة ملونة');
    expect(serviceLabel(o('a', { items: [{ color_mode: 'grayscale' }] }), ar)).toBe('طباعة مستندات');
    expect(serviceLabel(o('a'), ar)).toBe('طباعة مستندات');
  });

  it('sorts a copy, newest first by default, stable on ties', () => {
    const list = [
      o('x', { created_at: '2026-01-01T10:00:00Z', customer_name: 'b' }),
      o('y', { created_at: '2026-01-01T12:00:00Z', customer_name: 'a' }),
      o('z', { created_at: '2026-01-01T11:00:00Z', customer_name: 'b' }),
    ];
    expect(sortOrders(list, 'time', 'desc', ar, 'ar').map((r) => r.id)).toEqual(['y', 'z', 'x']);
    expect(sortOrders(list, 'customer', 'asc', ar, 'ar').map((r) => r.id)).toEqual(['y', 'x', 'z']);
    expect(sortOrders(list, 'customer', 'desc', ar, 'ar').map((r) => r.id)).toEqual(['x', 'z', 'y']);
    expect(list.map((r) => r.id)).toEqual(['x', 'y', 'z']);
  });
});
