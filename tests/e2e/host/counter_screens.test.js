// The counter screens in the real program: the printers page against the
// simulated worker and the pickup desk's cash handover (also when the handover
// fails after the payment). The two boards following an order have files of
// their own (queue_board.test.js, orders_list.test.js, through board_support.js).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { click, fillScript, pairThroughScreen, READY_PRINTERS, startRoad } from './print_road_support.js';

const OFFLINE = { ...READY_PRINTERS[1], id: 'sim-off', name: 'Simulated Offline', status: 'offline', isDefault: false };

describe('counter screens in the host', { timeout: 300_000 }, () => {
  let road;
  let dev;
  let app;

  const mark = async () => (await dev.journal()).seq;
  const openNav = (label) => click(app, '.nav-item', label);
  const rowSelector = (id) => `.pickup-row[data-order-id="${id}"]`;
  const rowButton = (id) => app.execute(`return document.querySelector(${JSON.stringify(`${rowSelector(id)} button`)})?.textContent ?? null`);
  const search = async (text) => {
    await app.execute(fillScript, ['.pickup-search input', text]);
    await app.execute('document.querySelector(".pickup-search").requestSubmit()');
  };
  const orderCalls = async (id, since) =>
    (await dev.requests((r) => r.seq > since && r.method === 'POST' && r.path.startsWith(`/api/v1/shop/orders/${id}/`)))
      .map((r) => [r.path.slice(r.path.lastIndexOf('/') + 1), r.json]);

  before(async () => {
    road = await startRoad();
    ({ dev, app } = road);
    road.scenario({ printers: [READY_PRINTERS[0], OFFLINE] });
    await pairThroughScreen(road);
  });
  after(async () => {
    await road?.close();
  });

  test('the printers page lists the worker\'s printers and sends a test page to the ready one', async () => {
    await openNav('الطابعات');
    await app.waitFor('return document.querySelectorAll(".printer-card").length === 2');
    const cards = await app.execute(`return [...document.querySelectorAll('.printer-card')].map((c) => ({
      id: c.dataset.printerId, name: c.querySelector('.printer-card__name').textContent,
      status: c.querySelector('.ui-badge').textContent, disabled: c.querySelector('.printer-card__test').disabled }))`);
    assert.deepEqual(cards, [
      { id: 'sim-laser', name: 'Simulated Laser', status: 'متصلة', disabled: false },
      { id: 'sim-off', name: 'Simulated Offline', status: 'غير متصلة', disabled: true },
    ]);
    await app.watchToasts();
    await click(app, '[data-printer-id="sim-laser"] .printer-card__test');
    await app.waitForToast('success', 'title', 'تم إرسال صفحة اختبار إلى Simulated Laser');
    const tests = road.workerRequests().filter((r) => r.cmd === 'print.test');
    assert.deepEqual(tests.map((r) => r.printerId), ['sim-laser']);
  });

  test('F2 opens the pickup desk; an unpaid ready order found by its phone is paid in cash and handed over', async () => {
    const { ids } = await dev.info();
    const id = ids.orders.readyUnpaid;
    await openNav('الرئيسية');
    await app.waitFor('return !!document.querySelector(".dashboard")');
    await app.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F2', bubbles: true, cancelable: true }))`);
    await app.waitFor('return document.activeElement === document.querySelector(".pickup-search input")');
    await app.execute(fillScript, ['.pickup-search input', '3344']);
    await app.waitFor(`return !!document.querySelector(${JSON.stringify(rowSelector(id))})`);
    const since = await mark();
    await app.watchToasts();
    await click(app, `${rowSelector(id)} button`, 'دفع وتسليم');
    await app.waitFor(`return !document.querySelector(${JSON.stringify(rowSelector(id))})`, 20_000);
    assert.deepEqual(await orderCalls(id, since), [['pay', { method: 'cash' }], ['collected', null]]);
    assert.ok((await app.toastsShown('success')).includes('تم الدفع والتسليم'));
  });

  test('when the handover fails after the payment, the row offers only the handover and no second payment is sent', async () => {
    const { ids: [id] } = await dev.bulkOrders({ count: 1, status: 'ready', payment_status: 'unpaid' });
    await dev.fail({ op: 'markCollected', status: 409, body: { message: 'تعذر تسليم الطلب الآن' }, times: 1 });
    await search(id);
    await app.waitFor(`return !!document.querySelector(${JSON.stringify(rowSelector(id))})`);
    const since = await mark();
    await app.watchToasts();
    await click(app, `${rowSelector(id)} button`, 'دفع وتسليم');
    await app.waitForToast('danger', 'title', 'تعذر تسليم الطلب الآن');
    await app.waitFor(`return document.querySelector(${JSON.stringify(`${rowSelector(id)} button`)})?.textContent === 'تسليم'`);
    assert.equal(await rowButton(id), 'تسليم');
    await click(app, `${rowSelector(id)} button`, 'تسليم');
    await app.waitFor(`return !document.querySelector(${JSON.stringify(rowSelector(id))})`, 20_000);
    assert.deepEqual(await orderCalls(id, since), [['pay', { method: 'cash' }], ['collected', null], ['collected', null]]);
  });
});
