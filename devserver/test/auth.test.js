import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startWithDevice } from '../test_support.js';

// Every operation but pairing and the health probe needs a valid token.
const AUTHED = [
  ['GET', '/shop/me'], ['PATCH', '/shop/store'], ['PUT', '/shop/store/device-security'], ['GET', '/shop/stats'],
  ['GET', '/shop/orders?status=active'], ['GET', '/shop/payments'], ['GET', '/shop/payment-verification'],
  ['GET', '/shop/payment-verification/pay-2001'], ['POST', '/shop/payment-verification/pay-2001/verify'],
  ['POST', '/shop/payment-verification/pay-2001/reject'], ['POST', '/shop/payment-verification/pay-2001/request-new-receipt'],
  ['GET', '/shop/customers'], ['GET', '/shop/pricing'], ['PATCH', '/shop/pricing/rules/rule-1'],
  ['PATCH', '/shop/pricing/finishing/fin-1'], ['POST', '/shop/orders/ord-1001-submitted/dispatch'],
  ['POST', '/shop/orders/ord-1001-submitted/retry'], ['POST', '/shop/orders/ord-1001-submitted/ready'],
  ['POST', '/shop/orders/ord-1001-submitted/collected'], ['POST', '/shop/orders/ord-1001-submitted/pay'],
];

describe('device token checks', { timeout: 240_000 }, () => {
  let dev;
  let token;
  let deviceId;
  before(async () => { ({ dev, token, deviceId } = await startWithDevice()); });
  after(() => dev.close());

  test('every authenticated operation answers 401 without a token or with an unknown one', async () => {
    for (const [method, path] of AUTHED) {
      for (const bad of [undefined, 'deadbeef']) {
        const res = await dev.api(method, path, { token: bad, body: method === 'GET' ? undefined : {} });
        assert.equal(res.status, 401, `${method} ${path} with ${bad}`);
        assert.equal(res.body.message, 'unauthorized');
      }
    }
    assert.equal((await dev.api('GET', '/health')).status, 200);
  });

  test('a revoked device is refused with 403 and an Arabic message', async () => {
    const other = await dev.pair();
    await dev.revoke(other.device_id);
    const res = await dev.api('GET', '/shop/me', { token: other.device_token });
    assert.equal(res.status, 403);
    assert.match(res.body.message, /[\u0600-\u06ff]/);
    assert.equal((await dev.api('GET', '/shop/me', { token })).status, 200, `device ${deviceId} unaffected`);
  });

  test('the journal keeps each request with its headers and body', async () => {
    await dev.api('PATCH', '/shop/store', { token, body: { paid_orders_priority: 'low' } });
    const entry = (await dev.requests({ method: 'PATCH', path: '/api/v1/shop/store' })).at(-1);
    assert.equal(entry.headers['x-device-token'], token);
    assert.equal(entry.headers['content-type'], 'application/json');
    assert.deepEqual(entry.json, { paid_orders_priority: 'low' });
    assert.equal(entry.status, 200);
  });

  test('preflight requests are answered for browser pages', async () => {
    const res = await fetch(`${dev.url}/api/v1/shop/me`, { method: 'OPTIONS', headers: { Origin: 'http://127.0.0.1:1420' } });
    assert.equal(res.status, 204);
    assert.match(res.headers.get('access-control-allow-headers'), /X-Device-Token/);
  });
});
