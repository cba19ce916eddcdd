import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { withFreshDevice } from '../test_support.js';

describe('failure switches', { timeout: 240_000 }, () => {
  let dev;
  let token;
  withFreshDevice((d, t) => { dev = d; token = t; });

  test('a status switch answers the usual body of that status', async () => {
    const cases = [
      [401, (m) => m === 'unauthorized'],
      [403, (m) => m === 'forbidden'],
      [404, (m) => m === 'not found'],
      [409, (m) => /^[\u0600-\u06ff ]+$/.test(m)],
      [422, (m) => Array.isArray(m) && m.length > 1],
      [429, (m) => /too many/.test(m)],
      [500, (m) => /TypeError/.test(m)],
      [503, (m) => /unavailable/.test(m)],
    ];
    for (const [status, check] of cases) {
      await dev.fail({ op: 'me', status, times: 1 });
      const res = await dev.api('GET', '/shop/me', { token });
      assert.equal(res.status, status);
      assert.ok(check(res.body.message), `${status}: ${JSON.stringify(res.body)}`);
    }
    assert.equal((await dev.api('GET', '/shop/me', { token })).status, 200, 'times: 1 switches wear off');
  });

  test('switches match by operation, path prefix and method; a body, a raw body and headers can be given', async () => {
    await dev.fail({ op: 'dispatch', status: 409, body: { message: 'الطلب قيد الطباعة بالفعل' } });
    await dev.fail({ path: '/nominatim/*', status: 502, rawBody: '<html>bad gateway</html>' });
    await dev.fail({ path: '/api/v1/shop/store', method: 'PATCH', status: 422 });
    assert.deepEqual((await dev.api('POST', '/shop/orders/ord-1001-submitted/dispatch', { token })).body,
      { message: 'الطلب قيد الطباعة بالفعل' });
    const geo = await fetch(`${dev.url}/nominatim/search?format=jsonv2&q=muscat`);
    assert.equal(geo.status, 502);
    assert.equal(await geo.text(), '<html>bad gateway</html>');
    assert.equal((await dev.api('PATCH', '/shop/store', { token, body: { is_active: true } })).status, 422);
    assert.equal((await dev.api('GET', '/shop/me', { token })).status, 200);
    await dev.fail({ op: 'receiptFile', status: 302, body: null, headers: { location: 'file:///etc/hostname' }, times: 1 });
    const receipt = await fetch(`${dev.url}/files/receipts/pay-1/0/r.pdf`, { redirect: 'manual' });
    assert.deepEqual([receipt.status, receipt.headers.get('location')], [302, 'file:///etc/hostname']);
    await dev.fail({ op: 'health', delayMs: 5, times: 1 });
    assert.equal((await dev.api('GET', '/health')).body.status, 'ok', 'a delay alone still answers normally');
    await dev.clearFailures();
    assert.equal((await dev.api('PATCH', '/shop/store', { token, body: { is_active: true } })).status, 200);
  });

  test('hang holds the answer until released; drop closes the connection unanswered', async () => {
    await dev.fail({ op: 'orders', hang: true });
    const pending = fetch(`${dev.url}/api/v1/shop/orders?status=active`, { headers: { 'X-Device-Token': token } });
    const entry = await dev.waitFor('requests', { path: '/api/v1/shop/orders' });
    assert.equal(entry.status, null);
    await dev.releaseHanging();
    await assert.rejects(pending);

    await dev.fail({ op: 'health', drop: true, times: 1 });
    await assert.rejects(fetch(`${dev.url}/api/v1/health`));
    assert.equal((await fetch(`${dev.url}/api/v1/health`)).status, 200);
  });

  test('backend down drops every API request until it is up again', async () => {
    await dev.backendDown();
    await assert.rejects(fetch(`${dev.url}/api/v1/health`));
    assert.equal((await fetch(`${dev.url}/tiles/1/0/0.png`)).status, 200, 'outside services stay up');
    await dev.backendUp();
    assert.equal((await fetch(`${dev.url}/api/v1/health`)).status, 200);
  });
});
