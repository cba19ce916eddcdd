import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient, asList } from './api_client';

const ROOT = 'http://127.0.0.1:4000/api/v1';
const fetchMock = vi.fn();

beforeEach(() => {
  fetchMock.mockReset();
  fetchMock.mockImplementation(async () => new Response('{}', { status: 200 }));
  vi.stubGlobal('fetch', fetchMock);
});
afterEach(() => vi.unstubAllGlobals());

describe('ApiClient operations', () => {
  it.each<[string, () => Promise<unknown>, string, string, unknown]>([
    ['me', () => ApiClient.me('T'), 'GET', '/shop/me', undefined],
    ['orders', () => ApiClient.orders('T'), 'GET', '/shop/orders?status=active', undefined],
    ['stats', () => ApiClient.stats('T'), 'GET', '/shop/stats', undefined],
    ['detail', () => ApiClient.paymentVerificationDetail('T', 'p1'), 'GET', '/shop/payment-verification/p1', undefined],
    ['verify', () => ApiClient.verifyPayment('T', 'p1'), 'POST', '/shop/payment-verification/p1/verify', undefined],
    ['reject, blank note', () => ApiClient.rejectPayment('T', 'p1', 'wrong_amount', '  '), 'POST', '/shop/payment-verification/p1/reject', { reason: 'wrong_amount' }],
    ['reject, note', () => ApiClient.rejectPayment('T', 'p1', 'other', ' see bank '), 'POST', '/shop/payment-verification/p1/reject', { reason: 'other', note: 'see bank' }],
    ['new receipt', () => ApiClient.requestNewReceipt('T', 'p1'), 'POST', '/shop/payment-verification/p1/request-new-receipt', {}],
    ['new receipt, reason', () => ApiClient.requestNewReceipt('T', 'p1', 'unreadable_receipt'), 'POST', '/shop/payment-verification/p1/request-new-receipt', { reason: 'unreadable_receipt' }],
    ['store', () => ApiClient.updateStore('T', { paid_orders_priority: 'urgent' }), 'PATCH', '/shop/store', { paid_orders_priority: 'urgent' }],
    ['security', () => ApiClient.setDeviceSecurity('T', { device_password: 'secret1', device_confirm_phone: '+968' }), 'PUT', '/shop/store/device-security', { device_password: 'secret1', device_confirm_phone: '+968' }],
    ['rule', () => ApiClient.updatePricingRule('T', 7, { price_per_page: 50 }), 'PATCH', '/shop/pricing/rules/7', { price_per_page: 50 }],
    ['finishing', () => ApiClient.updateFinishing('T', 3, { is_active: false }), 'PATCH', '/shop/pricing/finishing/3', { is_active: false }],
    ['dispatch', () => ApiClient.dispatch('T', 'o1'), 'POST', '/shop/orders/o1/dispatch', undefined],
    ['retry', () => ApiClient.retry('T', 'o1'), 'POST', '/shop/orders/o1/retry', undefined],
    ['ready', () => ApiClient.markReady('T', 'o1'), 'POST', '/shop/orders/o1/ready', undefined],
    ['collected', () => ApiClient.markCollected('T', 'o1'), 'POST', '/shop/orders/o1/collected', undefined],
    ['pay', () => ApiClient.payInStore('T', 'o1'), 'POST', '/shop/orders/o1/pay', { method: 'cash' }],
  ])('%s', async (_name, call, method, path, body) => {
    await call();
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe(ROOT + path);
    expect(init.method).toBe(method);
    expect(init.headers['X-Device-Token']).toBe('T');
    expect(init.body === undefined ? undefined : JSON.parse(init.body)).toEqual(body);
  });

  it('pairs without a token and always reads the answer as JSON', async () => {
    fetchMock.mockResolvedValue(new Response('{"challenge_id":"c1","phone_hint":"+968****12"}', { status: 200 }));
    expect(await ApiClient.pairStart({ store_slug: 'al-noor', device_password: 'secret1', device_name: 'جهاز الكاونتر' })).toEqual({
      challenge_id: 'c1', phone_hint: '+968****12',
    });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe(`${ROOT}/devices/pair/start`);
    expect(init.headers).toEqual({ 'Content-Type': 'application/json' });
    fetchMock.mockResolvedValue(new Response('', { status: 200 }));
    await expect(ApiClient.pairConfirm({ challenge_id: 'c1', code: '1234' })).rejects.toBeInstanceOf(SyntaxError);
  });

  it('treats an answer that is not a list as an empty one', () => {
    expect(asList({ items: [1] })).toEqual([]);
    expect(asList([1, 2])).toEqual([1, 2]);
  });
});
