import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { ACTIVE_STATUSES } from '../controls/bulk_orders.js';
import { withFreshDevice } from '../test_support.js';

describe('bulk orders and a handover that fails after the payment', { timeout: 240_000 }, () => {
  let dev;
  let token;
  withFreshDevice((d, t) => { dev = d; token = t; });
  const active = async () => (await dev.api('GET', '/shop/orders?status=active', { token })).body;

  test('a batch in one status comes first in the active list; without a status it covers every active one', async () => {
    const { ids } = await dev.bulkOrders({ count: 31, status: 'ready' });
    const list = await active();
    assert.deepEqual(list.slice(0, 31).map((o) => o.id), ids);
    assert.ok(list.slice(0, 31).every((o) => o.status === 'ready' && o.items[0].file_url));
    assert.deepEqual(new Set(list.slice(0, 31).map((o) => o.payment_status)), new Set(['unpaid', 'paid']));

    const mixed = await dev.bulkOrders({ count: ACTIVE_STATUSES.length, payment_status: 'unpaid' });
    const shown = (await active()).filter((o) => mixed.ids.includes(o.id));
    assert.deepEqual(new Set(shown.map((o) => o.status)), new Set(ACTIVE_STATUSES));
    assert.equal((await dev.api('GET', '/shop/stats', { token })).body.ready_count, 2 + 31 + 1);
  });

  test('refuses a bad count', async () => {
    await assert.rejects(dev.bulkOrders({ count: 0 }), /count/);
  });

  test('with collected switched to fail once, the payment stays and a second handover goes through', async () => {
    const { ids: [id] } = await dev.bulkOrders({ count: 1, status: 'ready', payment_status: 'unpaid' });
    await dev.fail({ op: 'markCollected', status: 503, times: 1 });
    const post = (action, body) => dev.api('POST', `/shop/orders/${id}/${action}`, { token, body });
    assert.equal((await post('pay', { method: 'cash' })).status, 200);
    assert.equal((await post('collected')).status, 503);
    assert.equal((await active()).find((o) => o.id === id).payment_status, 'paid');
    assert.equal((await post('collected')).status, 200);
  });
});
