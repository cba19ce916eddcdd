// The orders list in the real program follows an order from queued to
// printing to ready by its own timer. (A file of its own: the waits for the
// timer run beside the other files, not after the counter screens' tests.)
import { after, before, describe, test } from 'node:test';
import { click, pairThroughScreen, startRoad } from './print_road_support.js';

describe('the orders list in the host', { timeout: 300_000 }, () => {
  let road;
  before(async () => {
    road = await startRoad();
    await pairThroughScreen(road);
  });
  after(async () => {
    await road?.close();
  });

  test('the orders list follows an order from queued to printing to ready', async () => {
    const { dev, app } = road;
    const { order } = await dev.injectOrder({ status: 'queued', customer_name: 'لوحة الطابور' }, { announce: false });
    const rowBadge = `return document.querySelector('tr[data-order-id="${order.id}"] .ui-badge')?.textContent === arguments[0]`;
    const waitUntil = (value, timeoutMs) => app.waitFor(`return (function () { ${rowBadge} }).apply(null, [${JSON.stringify(value)}])`, timeoutMs);

    await click(app, '.nav-item', 'الطلبات');
    await waitUntil('في الطابور');
    for (const [status, label] of [['printing', 'قيد الطباعة'], ['ready', 'جاهز للاستلام']]) {
      await dev.patchOrder(order.id, { status });
      // within one period of the list's timer, with room for a loaded machine
      await waitUntil(label, 20_000 + 10_000);
    }
  });
});
