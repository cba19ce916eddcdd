// The queue board in the real program follows an order from next up to
// printing to ready by its own timer. (A file of its own: the waits for the
// timer run beside the other files, not after the counter screens' tests.)
import { after, before, describe, test } from 'node:test';
import { click, pairThroughScreen, startRoad } from './print_road_support.js';

describe('the queue board in the host', { timeout: 300_000 }, () => {
  let road;
  before(async () => {
    road = await startRoad();
    await pairThroughScreen(road);
  });
  after(async () => {
    await road?.close();
  });

  test('the queue board follows an order from next up to printing to ready', async () => {
    const { dev, app } = road;
    const { order } = await dev.injectOrder({ status: 'queued', customer_name: 'لوحة الطابور' }, { announce: false });
    const cardStage = `return document.querySelector('.queue-card[data-order-id="${order.id}"]')?.closest('[data-stage]')?.dataset.stage === arguments[0]`;
    const waitUntil = (value, timeoutMs) => app.waitFor(`return (function () { ${cardStage} }).apply(null, [${JSON.stringify(value)}])`, timeoutMs);

    await click(app, '.nav-item', 'قائمة الطباعة');
    await waitUntil('next');
    for (const status of ['printing', 'ready']) {
      await dev.patchOrder(order.id, { status });
      // within one period of the board's timer, with room for a loaded machine
      await waitUntil(status, 15_000 + 10_000);
    }
  });
});
