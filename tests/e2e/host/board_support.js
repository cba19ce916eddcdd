// A board of the real program following one order through its statuses by
// the board's own timer. Each board has a file of its own, so that the waits
// for the timers run beside the other files.
import { after, before, describe, test } from 'node:test';
import { click, pairThroughScreen, startRoad } from './print_road_support.js';

/**
 * `shown(id)` is a script that is true when the order's element shows
 * `arguments[0]`; `steps` lists [status, what the board shows], the first
 * as the order is made; each later one is awaited within `periodMs`.
 */
export function describeBoard(title, name, { nav, shown, steps, periodMs }) {
  describe(title, { timeout: 300_000 }, () => {
    let road;
    before(async () => {
      road = await startRoad();
      await pairThroughScreen(road);
    });
    after(async () => {
      await road?.close();
    });

    test(name, async () => {
      const { dev, app } = road;
      const [[first, firstShown], ...later] = steps;
      const { order } = await dev.injectOrder({ status: first, customer_name: 'لوحة الطابور' }, { announce: false });
      const waitUntil = (value, timeoutMs) =>
        app.waitFor(`return (function () { ${shown(order.id)} }).apply(null, [${JSON.stringify(value)}])`, timeoutMs);

      await click(app, '.nav-item', nav);
      await waitUntil(firstShown);
      for (const [status, label] of later) {
        await dev.patchOrder(order.id, { status });
        await waitUntil(label, periodMs);
      }
    });
  });
}
