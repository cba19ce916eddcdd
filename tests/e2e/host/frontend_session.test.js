// The same built page inside the desktop program: it detects the host, sends
// its REST traffic through the host's HTTP service, pairs, and reports the
// operating-system label to the back-end stand-in.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startBackend } from '../browser/harness.js';
import { startHost } from './harness.js';

let dev;
let app;

before(async () => {
  dev = await startBackend();
  app = await startHost({ backend: dev });
});

after(async () => {
  if (app) await app.stop();
  if (dev) await dev.close();
});

test('the health probe goes out through the host, not the page', async () => {
  const probe = await dev.waitFor('requests', { path: '/api/v1/health' }, { timeoutMs: 30_000 });
  // The page's own fetch from the app scheme would name its origin.
  assert.equal(probe.headers.origin, undefined);
  assert.equal(probe.headers['cache-control'], 'no-store');
});

test('pairing inside the host loads the shop and the device reports its OS label', async () => {
  const info = await dev.info();
  await app.waitFor('return !!document.querySelector(\'input[placeholder="مثال: al-noor"]\')');
  const fill = (placeholder, value) => app.execute(`
    const el = document.querySelector('input[placeholder="' + arguments[0] + '"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, arguments[1]);
    el.dispatchEvent(new Event('input', { bubbles: true }));`, [placeholder, value]);
  const press = (label) => app.execute(`
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]);
    button.click();`, [label]);

  await fill('مثال: al-noor', info.store_slug);
  await fill('من إعداد المكتبة على الموقع', info.device_password);
  await press('إرسال رمز التأكيد');
  await dev.waitFor('requests', { path: '/api/v1/devices/pair/start', status: 200 });
  await app.waitFor('const el = document.querySelector(\'input[placeholder="000000"]\'); return !!(el && el.value)');
  await press('تأكيد ودخول');

  const me = await dev.waitFor('requests', (r) => r.path === '/api/v1/shop/me' && r.status === 200, { timeoutMs: 20_000 });
  assert.ok(me.headers['x-device-token']);
  assert.equal(me.headers.origin, undefined);

  const hello = await dev.waitFor('received', (m) => m.type === 'device.hello', { timeoutMs: 30_000 });
  const label = await app.invoke('os_label', {});
  const expected = label.ok && String(label.value).trim() ? String(label.value).trim() : null;
  const reported = hello.payload?.os_version;
  assert.equal(typeof reported, 'string');
  assert.notEqual(reported.trim(), '');
  if (expected) assert.equal(reported, expected);
});
