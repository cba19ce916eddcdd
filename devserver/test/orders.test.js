import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { muscatDay } from '../money.js';
import { SEED_IDS } from '../seed.js';
import { withFreshDevice } from '../test_support.js';

const O = SEED_IDS.orders;

describe('orders and order actions', { timeout: 240_000 }, () => {
  let dev;
  let token;
  withFreshDevice((d, t) => { dev = d; token = t; });
  const post = (id, action, body) => dev.api('POST', `/shop/orders/${id}/${action}`, { token, body });

  test('active orders leave out closed ones, newest first, with file addresses', async () => {
    const { body } = await dev.api('GET', '/shop/orders?status=active', { token });
    const statuses = new Set(body.map((o) => o.status));
    for (const closed of ['collected', 'completed', 'cancelled']) assert.ok(!statuses.has(closed));
    for (const open of ['submitted', 'ready', 'failed', 'needs_review', 'printing', 'queued', 'awaiting_finishing', 'draft']) {
      assert.ok(statuses.has(open), open);
    }
    const times = body.map((o) => Date.parse(o.created_at));
    assert.deepEqual(times, [...times].sort((a, b) => b - a));
    const file = await fetch(body[0].items[0].file_url);
    assert.equal(file.status, 200);
    assert.ok(!('store_id' in body[0]));
  });

  test('handover of an unpaid ready order: collected is refused until paid in cash', async () => {
    const refused = await post(O.readyUnpaid, 'collected');
    assert.equal(refused.status, 409);
    assert.match(refused.body.message, /[\u0600-\u06ff]/);
    assert.equal((await post(O.readyUnpaid, 'pay', { method: 'cash' })).status, 200);
    assert.equal((await post(O.readyUnpaid, 'pay', { method: 'cash' })).status, 409);
    assert.equal((await post(O.readyUnpaid, 'collected')).status, 200);
    const history = await dev.api('GET', '/shop/payments', { token });
    assert.equal(history.body.find((p) => p.order_number === '1003').in_store_method, 'cash');
  });

  test('action refusals', async () => {
    const cases = [
      [O.readyPaid, 'pay', { method: 'bitcoin' }, 422],
      [O.collected, 'dispatch', undefined, 409],
      [O.cancelled, 'ready', undefined, 409],
      [O.submitted, 'collected', undefined, 409],
      ['ord-none', 'ready', undefined, 404],
    ];
    for (const [id, action, body, status] of cases) assert.equal((await post(id, action, body)).status, status, `${id} ${action}`);
    assert.equal((await post(O.awaitingFinishing, 'ready')).status, 200);
  });

  test('stats count today and the live stages', async () => {
    const { body } = await dev.api('GET', '/shop/stats', { token });
    assert.equal(body.printing_count, 3);
    assert.equal(body.ready_count, 2);
    // The seed's orders are minutes to hours old, so in the first hours after
    // midnight in Muscat some of them are yesterday's: count today's here.
    const today = muscatDay(new Date().toISOString());
    const todays = (await dev.state()).orders.filter((o) =>
      o.store_id === SEED_IDS.store && o.status !== 'cancelled' && muscatDay(o.created_at) === today);
    assert.equal(body.today_orders, todays.length);
    assert.match(body.today_revenue_display, /^\d+\.\d{3} ر\.ع$/);
    assert.equal(typeof body.orders_delta_percent, 'number');
  });
});
