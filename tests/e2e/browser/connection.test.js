// The built page in Chromium against the back-end stand-in: pairing goes
// through the REST client, the monitor goes online, and stopping and
// restarting the stand-in turns the offline banner on and off again.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startStack } from './harness.js';

const BANNER_TITLE = 'انقطع الاتصال';
let stack;

before(async () => {
  stack = await startStack();
});

after(async () => {
  await stack?.close();
});

const bannerCount = () => stack.page.getByRole('status').filter({ hasText: BANNER_TITLE }).count();

async function waitForBanner(shown, timeoutMs) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    if (((await bannerCount()) > 0) === shown) return;
    await stack.page.waitForTimeout(250);
  }
  assert.fail(`offline banner still ${shown ? 'hidden' : 'shown'} after ${timeoutMs} ms`);
}

test('the page starts in Arabic, right to left, under its title', async () => {
  await stack.page.goto(stack.site.url);
  const root = stack.page.locator('html');
  assert.equal(await root.getAttribute('lang'), 'ar');
  assert.equal(await root.getAttribute('dir'), 'rtl');
  assert.equal(await stack.page.title(), 'كالفو — المكتبة');
  // The monitor's first probe follows the page's start, slow on a loaded machine.
  await stack.dev.waitFor('requests', { path: '/api/v1/health' }, { timeoutMs: 30_000 });
});

test('pairing reaches the stand-in through the REST client and the session loads the shop', async () => {
  const { page, dev } = stack;
  const info = await dev.info();
  await page.getByPlaceholder('مثال: al-noor').fill(info.store_slug);
  await page.getByPlaceholder('من إعداد المكتبة على الموقع').fill(info.device_password);
  await page.getByRole('button', { name: 'إرسال رمز التأكيد' }).click();
  const start = await dev.waitFor('requests', { path: '/api/v1/devices/pair/start' });
  assert.equal(start.json.store_slug, info.store_slug);
  assert.equal(start.headers['x-device-token'], undefined);

  await page.getByPlaceholder('000000').waitFor();
  if (!(await page.getByPlaceholder('000000').inputValue())) {
    throw new Error('the development code was not filled in');
  }
  await page.getByRole('button', { name: 'تأكيد ودخول' }).click();
  const me = await dev.waitFor('requests', (r) => r.path === '/api/v1/shop/me' && r.status === 200);
  assert.ok(me.headers['x-device-token'], 'the profile request carries the device token');
  assert.equal(me.headers['content-type'], 'application/json');
});

test('the monitor is online, a stopped stand-in turns the banner on and a restarted one off', async () => {
  await waitForBanner(false, 5_000);
  const events = await stack.page.evaluate(() => {
    window.__seenConnectionEvents = [];
    for (const name of ['nadr:connection-lost', 'nadr:connection-restored']) {
      window.addEventListener(name, () => window.__seenConnectionEvents.push(name));
    }
    return window.__seenConnectionEvents;
  });
  assert.deepEqual(events, []);

  await stack.stopBackend();
  // At most one online interval (20 s) and one failing one (5 s), plus slack.
  await waitForBanner(true, 45_000);
  await stack.startBackend();
  await waitForBanner(false, 20_000);

  const seen = await stack.page.evaluate(() => window.__seenConnectionEvents);
  assert.deepEqual(seen, ['nadr:connection-lost', 'nadr:connection-restored']);
  assert.deepEqual(stack.errors, []);
});
