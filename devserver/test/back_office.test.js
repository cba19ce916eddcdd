import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { SEED_IDS } from '../seed.js';
import { withFreshDevice } from '../test_support.js';

const P = SEED_IDS.payments;

describe('payments, customers, pricing and the store', { timeout: 240_000 }, () => {
  let dev;
  let token;
  withFreshDevice((d, t) => { dev = d; token = t; });
  const api = (method, path, body) => dev.api(method, path, { token, body });

  test('the queue holds waiting receipts: PDF, image, a duplicate and one with several attempts', async () => {
    const queue = (await api('GET', '/shop/payment-verification')).body;
    assert.deepEqual(queue.map((q) => q.payment_id).sort(), [P.pdfReceipt, P.imageReceipt, P.duplicate, P.attempts].sort());
    const dup = (await api('GET', `/shop/payment-verification/${P.duplicate}`)).body;
    assert.equal(dup.active_receipt.duplicates[0].order_number, '#0987');
    const many = (await api('GET', `/shop/payment-verification/${P.attempts}`)).body;
    assert.equal(many.history.length, 3);
    assert.equal(many.active_receipt.mime_type, '');
    const receipt = await fetch(many.active_receipt.file_url);
    assert.equal(Buffer.from(await receipt.arrayBuffer()).subarray(0, 4).toString(), '%PDF');
    assert.equal(many.transfer.bank_name, 'بنك مسقط');
  });

  test('the three decisions settle a receipt once; the order follows', async () => {
    assert.equal((await api('POST', `/shop/payment-verification/${P.pdfReceipt}/verify`)).status, 200);
    assert.equal((await api('POST', `/shop/payment-verification/${P.pdfReceipt}/verify`)).status, 409);
    const order = (await dev.state()).orders.find((o) => o.id === SEED_IDS.orders.reviewPending);
    assert.deepEqual([order.status, order.payment_status], ['paid', 'verified']);

    assert.equal((await api('POST', `/shop/payment-verification/${P.imageReceipt}/reject`, { reason: 'nonsense' })).status, 422);
    assert.equal((await api('POST', `/shop/payment-verification/${P.imageReceipt}/reject`, { reason: 'other', note: 'مبلغ ناقص' })).status, 200);
    assert.equal((await api('POST', `/shop/payment-verification/${P.duplicate}/request-new-receipt`, {})).status, 200);
    const queue = (await api('GET', '/shop/payment-verification')).body.map((q) => q.payment_id);
    assert.deepEqual(queue, [P.attempts]);
    assert.equal((await api('GET', '/shop/payment-verification/pay-none')).status, 404);
  });

  test('customers are aggregated by phone, with the two odd records kept', async () => {
    const list = (await api('GET', '/shop/customers')).body;
    const phones = list.map((c) => c.phone);
    assert.equal(new Set(phones).size, phones.length);
    assert.ok(list.some((c) => c.total_display === '' && c.total_baisa === 12500));
    const sara = list.find((c) => c.name === 'Sara Al-Harthy');
    assert.equal(sara.order_count, 1);
  });

  test('pricing updates take exactly one key and a whole baisa price', async () => {
    const cases = [
      ['rules/rule-1', { price_per_page: 75 }, 200],
      ['rules/rule-1', { price_per_page: 12.5 }, 422],
      ['rules/rule-1', { price_per_page: -1 }, 422],
      ['rules/rule-1', { price_per_page: 1, is_active: true }, 422],
      ['rules/rule-1', { is_active: 'yes' }, 422],
      ['finishing/fin-2', { price_baisa: 0 }, 200],
      ['finishing/fin-2', { is_active: false }, 200],
      ['finishing/fin-99', { is_active: false }, 404],
    ];
    for (const [path, body, status] of cases) assert.equal((await api('PATCH', `/shop/pricing/${path}`, body)).status, status, `${path} ${JSON.stringify(body)}`);
    const { body } = await api('GET', '/shop/pricing');
    assert.equal(body.rules[0].price_display, '0.075 ر.ع');
    assert.deepEqual([body.finishing[1].price_baisa, body.finishing[1].is_active], [0, false]);
    assert.equal(body.rules.length, 9);
  });

  test('store updates are checked field by field and stored', async () => {
    const week = Array.from({ length: 7 }, (_, d) => ({ day_of_week: 6 - d, open_time: '09:00', close_time: '17:00', is_closed: d === 0 }));
    const cases = [
      [{ name: '  ', phone: null }, 422],
      [{ latitude: 'x' }, 422],
      [{ file_retention_policy: 'forever' }, 422],
      [{ opening_hours: week.slice(1) }, 422],
      [{ surprise: 1 }, 422],
      [{ name: 'مكتبة النور الجديدة', latitude: null, longitude: null, order_number_prefix: '#' }, 200],
      [{ opening_hours: week }, 200],
      [{ pay_at_pickup_print_policy: 'auto_print' }, 200],
    ];
    for (const [body, status] of cases) {
      const res = await api('PATCH', '/shop/store', body);
      assert.equal(res.status, status, JSON.stringify(body));
      if (status === 422) assert.ok(Array.isArray(res.body.message));
    }
    const { store } = (await api('GET', '/shop/me')).body;
    assert.equal(store.name, 'مكتبة النور الجديدة');
    assert.equal(store.latitude, null);
    assert.deepEqual(store.opening_hours.map((d) => d.day_of_week), [0, 1, 2, 3, 4, 5, 6]);
    assert.equal(store.pay_at_pickup_print_policy, 'auto_print');
    assert.equal((await api('PUT', '/shop/store/device-security', { device_password: '12345', device_confirm_phone: '' })).status, 422);
    for (const body of [{ device_password: '123456' }, { device_password: '123456', device_confirm_phone: '', otp: '1' }, { device_password: '123456', device_confirm_phone: 5 }]) {
      assert.equal((await api('PUT', '/shop/store/device-security', body)).status, 422, JSON.stringify(body));
    }
    assert.equal((await api('PUT', '/shop/store/device-security', { device_password: '123456', device_confirm_phone: ' +968 ' })).status, 200);
    assert.equal((await api('GET', '/shop/me')).body.store.device_confirm_phone, '+968');
  });

  test('the test control stores store fields as given, in forms the REST API refuses', async () => {
    const name = 'ن'.repeat(50_000);
    await dev.patchStore({ latitude: '23.5880', longitude: '58.3829', name, id: 'other' });
    const { store } = (await api('GET', '/shop/me')).body;
    assert.deepEqual([store.latitude, store.longitude, store.name.length], ['23.5880', '58.3829', 50_000]);
    assert.notEqual(store.id, 'other');
    await assert.rejects(dev.patchStore({ name: 'x' }, { store_slug: 'nowhere' }), /no such store/);
  });
});

