// The order dialog of a narrow window in the real program: at the window's
// minimum size an order is printed from the dialog while 240 new orders
// arrive; the toasts cover none of the preview's buttons, and a real click on
// "تأكيد الطباعة" reaches the button. A device the back end then stops
// knowing is signed out to the pairing screen.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { toastsOverDialog } from '../browser/layout_probe.js';
import { click, pairThroughScreen, startRoad } from './print_road_support.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const CONFIRM = 'تأكيد الطباعة';

describe('order dialog in the host', { timeout: 240_000 }, () => {
  let road;
  let dev;
  let app;
  let device;

  before(async () => {
    road = await startRoad();
    ({ dev, app } = road);
    device = await pairThroughScreen(road);
    await app.setWindowSize(1024, 640);
    await app.waitFor('return window.innerWidth < 1280 && !document.querySelector(".dashboard__side")');
  });
  after(async () => {
    await road?.close();
  });

  const probe = () => app.execute(`return (${toastsOverDialog.toString()})()`);

  test('prints from the dialog while a burst of orders arrives', async () => {
    const { order } = await dev.injectOrder({ customer_name: 'عميل النافذة الضيقة' });
    await click(app, `tr[data-order-id="${order.id}"]`);
    await app.waitFor('return !!document.querySelector(".order-dialog [role=dialog] .order-panel__action")');
    await click(app, '.order-dialog .order-panel__action', 'معاينة ثم');
    await app.waitFor(`return [...document.querySelectorAll('.doc-preview__footer button')].some((b) => b.textContent.includes(${JSON.stringify(CONFIRM)}))`);

    const since = (await dev.journal()).seq;
    await dev.bulkOrders({ count: 240 });
    await dev.injectOrder({ customer_name: 'عميل الدفعة' });
    await app.waitFor('return document.querySelectorAll(".toast-card").length > 0', 25_000);
    for (const until = Date.now() + 2_000; Date.now() < until; await sleep(150)) {
      const seen = await probe();
      assert.deepEqual(seen.covered, [], 'toasts cover the preview\'s buttons');
    }
    writeFileSync(join(tmpdir(), 'kalvo-host-preview-burst-ar.png'), await app.screenshot());

    const at = await app.execute(`
      const button = [...document.querySelectorAll('.doc-preview__footer button')].find((b) => b.textContent.includes(arguments[0]));
      const box = button.getBoundingClientRect();
      return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`, [CONFIRM]);
    await app.actions([{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: 'viewport', x: at.x, y: at.y, duration: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    }]);
    await dev.waitFor('requests', { method: 'POST', path: `/api/v1/shop/orders/${order.id}/dispatch` }, { since, timeoutMs: 10_000 });
    await app.waitFor('return !document.querySelector(".doc-preview")');
    assert.deepEqual((await probe()).covered, [], 'toasts cover the order dialog\'s buttons');
  });

  test('a device the back end no longer knows is signed out to pairing', async () => {
    await app.execute('document.querySelector(".order-panel__close")?.click()');
    await dev.revoke(device.id ?? device.device_id);
    // the next call of any screen (the dashboard reloads every 20 s) is refused
    await app.waitFor('return !!document.querySelector(".pairing__form")', 60_000);
    assert.equal(await app.execute('return !!document.querySelector(".sidebar")'), false);
  });
});
