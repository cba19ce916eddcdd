// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  clipText, readCustomers, readOrders, readPairConfirm, readPairStart, readPayload, readPayments, readPricing, readPrinters, readShopMe,
  readStats, readVerificationDetail, readVerificationQueue, TEXT_LIMIT,
} from './record_readers';

const huge = 'م'.repeat(50_000);
const cut = `${'م'.repeat(TEXT_LIMIT - 1)}…`;

describe('clipText', () => {
  it.each<[string, string]>([
    ['', ''],
    ['مكتبة النور', 'مكتبة النور'],
    ['a'.repeat(TEXT_LIMIT), 'a'.repeat(TEXT_LIMIT)],
    ['a'.repeat(TEXT_LIMIT + 1), `${'a'.repeat(TEXT_LIMIT - 1)}…`],
    [huge, cut],
    // a pair that would straddle the cut is left out whole
    [`${'a'.repeat(TEXT_LIMIT - 2)}😀😀`, `${'a'.repeat(TEXT_LIMIT - 2)}…`],
    [`${'a'.repeat(TEXT_LIMIT - 3)}😀😀`, `${'a'.repeat(TEXT_LIMIT - 3)}😀…`],
  ])('%#', (text, expected) => {
    const out = clipText(text);
    expect(out).toBe(expected);
    expect(out.length).toBeLessThanOrEqual(TEXT_LIMIT);
    expect(/[\ud800-\udbff](?![\udc00-\udfff])/.test(out)).toBe(false);
  });
});

describe('records as they arrive', () => {
  it('cut every text that is only shown and keep keys, addresses and the store\'s profile whole', () => {
    const longUrl = `https://files.example/${'x'.repeat(2_000)}`;
    // what the settings screen writes back, and the shop's link, are the back end's bytes
    const store = {
      id: 1, name: huge, phone: huge, governorate: huge, wilayat: huge, area: huge, address: huge, order_number_prefix: huge,
      device_confirm_phone: huge, pay_at_pickup_print_policy: huge, slug: huge, logo_url: longUrl,
      customer_shop_path: `/s/${huge}`, customer_shop_url: longUrl, opening_hours: [{ day_of_week: 0, open_time: huge, close_time: huge }],
    };
    const me = readShopMe({ store, device: { name: huge, os_version: huge } });
    expect(me.store).toEqual(store);
    expect([me.device.name, me.device.os_version]).toEqual([cut, cut]);

    const id = 'o'.repeat(2_000);
    const [order] = readOrders([{ id, order_number: huge, customer_name: huge, customer_phone: huge, notes: huge, status: huge,
      items: [{ filename: huge, file_url: longUrl, finishing: [huge, 3] }] }])!;
    expect([order.order_number, order.customer_name, order.customer_phone, order.status, order.items![0].filename]).toEqual(Array(5).fill(cut));
    // the note is shown whole, in a box that scrolls
    expect([order.id, order.notes, order.items![0].file_url, order.items![0].finishing]).toEqual([id, huge, longUrl, [cut]]);

    const [printer] = readPrinters<{ id: string; name: string }>([{ id: 'HP\\LaserJet', name: huge, status: 'online' }])!;
    expect(printer).toEqual({ id: 'HP\\LaserJet', name: cut, status: 'online' });
    expect(readPayload({ order_id: 'o1', order_number: huge, n: 3 })).toEqual({ order_id: 'o1', order_number: cut, n: 3 });
    expect(readVerificationDetail({ order: { customer_name: huge }, transfer: { bank_name: huge } })).toEqual({
      order: { customer_name: cut }, transfer: { bank_name: cut },
    });
  });

  // Each record with each field given a value of another type: the field reads
  // as absent and the others stay as they came.
  const wrong: unknown[] = ['text', 7, true, {}, [1], Number.NaN];
  const readers: Array<[string, (v: unknown) => unknown, Record<string, unknown>]> = [
    ['store', (v) => readShopMe({ store: v }).store, {
      id: 1, name: 'n', slug: 's', phone: 'p', latitude: 23.5, is_active: true, has_device_password: false,
      opening_hours: [{ day_of_week: 0, open_time: '08:00', close_time: '22:00', is_closed: false }],
      logo_url: '/l.png', customer_shop_url: 'https://kalvo.om/x',
    }],
    ['device', (v) => readShopMe({ device: v }).device, { name: 'd', status: 'online', last_connected_at: '2026-01-01' }],
    ['order', (v) => readOrders([v])![0], {
      id: 'o1', order_number: '#1', status: 'queued', payment_status: 'paid', created_at: '2026-01-01', total_baisa: 500,
      items: [{ filename: 'a.pdf', copies: 2 }],
    }],
    ['stats', readStats, { today_orders: 3, today_revenue_display: '1 ر.ع', orders_delta_percent: -4 }],
    ['payment', (v) => readPayments([v])![0], { id: 1, amount_display: '1 ر.ع', status: 'paid', method: 'cash', created_at: 'x' }],
    ['receipt waiting', (v) => readVerificationQueue([v])![0], { payment_id: 2, order_number: '#2', amount_display: '1', payment_status: 'pending' }],
    ['receipt detail', readVerificationDetail, {
      payment_id: 2, amount_display: '1', order: { number: '#2' }, transfer: { bank_name: 'b' },
      active_receipt: { file_url: 'https://f/r.png', duplicates: [{ order_number: '#1' }] }, history: [{ id: 1, attempt_number: 1, status: 'x' }],
    }],
    ['customer', (v) => readCustomers([v])![0], { name: 'n', phone: 'p', order_count: 2, total_baisa: 100 }],
    ['pricing', readPricing, {
      rules: [{ id: 1, paper_size: 'A4', color_mode: 'bw', price_per_page: 50, price_display: 'x', is_active: true }],
      finishing: [{ id: 2, name_ar: 'تدبيس', price_baisa: 100, price_display: 'x', is_active: false }],
    }],
    ['printer', (v) => readPrinters([v])![0], { id: 'p1', name: 'HP', status: 'online', isDefault: true, queueCount: 0 }],
    ['pairing answer', readPairStart, { challenge_id: 'c', phone_hint: '•••4567', dev_code: '123456' }],
    ['pairing confirmation', readPairConfirm, { device_token: 'tok' }],
  ];
  const kindOf = (v: unknown) => (Array.isArray(v) ? 'list' : Number.isNaN(v) ? 'nan' : typeof v);
  // ids of payments, stores and price rows come as numbers or texts alike
  const accepted = (field: string, good: unknown, w: unknown) =>
    kindOf(w) === kindOf(good) || (/(^|_)id$/.test(field) && typeof good === 'number' && typeof w === 'string');
  const cases = readers.flatMap(([name, read, good]) =>
    Object.keys(good).flatMap((field) =>
      wrong.filter((w) => !accepted(field, good[field], w)).map((w) => [name, field, w, read, good] as const)));

  it.each(cases)('%s with %s = %j', (_name, field, value, read, good) => {
    const out = read({ ...good, [field]: value }) as Record<string, unknown>;
    expect(out[field]).toBeUndefined();
    const rest = { ...good };
    delete rest[field];
    const kept = { ...out };
    delete kept[field];
    expect(kept).toEqual(rest);
  });

  it('keep null as the back end\'s none, and read a body that is not a record or a list as absent', () => {
    expect(readShopMe({ store: { name: null, opening_hours: null }, device: null })).toEqual({ store: { name: null, opening_hours: null }, device: null });
    expect([readOrders('x'), readOrders({}), readOrders(undefined), readOrders(null)]).toEqual([undefined, undefined, undefined, null]);
    expect(readOrders([null, 'x', 3, [], { id: 'o1' }])).toEqual([{ id: 'o1' }]);
    expect([readStats('x'), readShopMe([]), readPricing(7)]).toEqual([undefined, undefined, undefined]);
    expect([readPairStart('x'), readPairConfirm(null)]).toEqual([{}, {}]);
  });
});
