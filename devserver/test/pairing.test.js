import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startDevServer } from '../controls/control.js';

describe('pairing in two steps', { timeout: 240_000 }, () => {
  let dev;
  before(async () => { dev = await startDevServer({ port: 0 }); });
  after(() => dev.close());

  const start = (body) => dev.api('POST', '/devices/pair/start', { body });

  test('slug and password give a challenge whose dev_code confirms into a working token', async () => {
    const first = await start({ store_slug: 'al-noor', device_password: 'demo1234', device_name: 'جهاز الكاونتر' });
    assert.equal(first.status, 200);
    assert.match(first.body.dev_code, /^\d{6}$/);
    assert.match(first.body.phone_hint, /•/);
    assert.ok(!first.body.phone_hint.includes('91112233'), 'the hint must not give the whole phone number');
    const done = await dev.api('POST', '/devices/pair/confirm', { body: { challenge_id: first.body.challenge_id, code: first.body.dev_code } });
    assert.equal(done.status, 200);
    const me = await dev.api('GET', '/shop/me', { token: done.body.device_token });
    assert.equal(me.status, 200);
    assert.equal(me.body.store.slug, 'al-noor');
    assert.equal(me.body.device.name, 'جهاز الكاونتر');
    assert.equal(me.body.device.status, 'disconnected');
    // A challenge serves once.
    const again = await dev.api('POST', '/devices/pair/confirm', { body: { challenge_id: first.body.challenge_id, code: first.body.dev_code } });
    assert.equal(again.status, 404);
  });

  test('refusals carry the statuses and messages the front end maps', async () => {
    const cases = [
      [{ store_slug: 'nobody', device_password: 'demo1234' }, 404, /مكتبة/],
      [{ store_slug: 'al-noor', device_password: 'wrong-pass' }, 403, /كلمة مرور/],
      [{ store_slug: 'al-noor', device_password: '   12 ' }, 422, /device_password/],
      [{ store_slug: '', device_password: 'demo1234' }, 422, /store_slug/],
      [{ store_slug: 'bare-shop', device_password: 'demo1234' }, 409, /[\u0600-\u06ff]/],
    ];
    for (const [body, status, message] of cases) {
      const res = await start(body);
      assert.equal(res.status, status, JSON.stringify(body));
      const text = Array.isArray(res.body.message) ? res.body.message.join(' ') : res.body.message;
      assert.match(text, message);
      if (status === 422) assert.ok(Array.isArray(res.body.message), '422 answers a list of messages');
    }
  });

  test('a wrong code is refused, and the fifth wrong code burns the challenge', async () => {
    const { body } = await start({ store_slug: 'al-noor', device_password: 'demo1234' });
    const wrong = body.dev_code === '000000' ? '111111' : '000000';
    const statuses = [];
    for (let i = 0; i < 5; i += 1) {
      statuses.push((await dev.api('POST', '/devices/pair/confirm', { body: { challenge_id: body.challenge_id, code: wrong } })).status);
    }
    assert.deepEqual(statuses, [422, 422, 422, 422, 429]);
    const late = await dev.api('POST', '/devices/pair/confirm', { body: { challenge_id: body.challenge_id, code: body.dev_code } });
    assert.equal(late.status, 404);
  });

  test('repeated wrong passwords are rate limited until the shop sets a new one', async () => {
    for (let i = 0; i < 5; i += 1) await start({ store_slug: 'al-noor', device_password: 'bad-password' });
    assert.equal((await start({ store_slug: 'al-noor', device_password: 'demo1234' })).status, 429);
    const { device_token: token } = await dev.pair();
    const put = await dev.api('PUT', '/shop/store/device-security', { token, body: { device_password: 'new-secret', device_confirm_phone: ' +96890000000 ' } });
    assert.equal(put.status, 200);
    assert.equal((await start({ store_slug: 'al-noor', device_password: 'demo1234' })).status, 403);
    assert.equal((await start({ store_slug: 'al-noor', device_password: 'new-secret' })).status, 200);
    const me = await dev.api('GET', '/shop/me', { token });
    assert.equal(me.body.store.device_confirm_phone, '+96890000000');
    await dev.reset();
  });
});
