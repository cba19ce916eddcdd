// The account page in the real program: what the computer is paired with,
// the QR code of the shop link (decoded back with zbarimg), and logout.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { click, pairThroughScreen, startRoad } from './print_road_support.js';

let road;
before(async () => {
  road = await startRoad({ host: { screen: '1920x1080x24' } });
  await pairThroughScreen(road);
});
after(async () => {
  if (road) await road.close();
});

const QR = '[role=dialog][aria-labelledby="shop-qr-title"]';
const openAccount = async (label) => {
  await road.app.waitFor(`return !!document.querySelector('.account-btn[aria-label="${label}"]')`);
  await road.app.execute(`document.querySelector('.account-btn[aria-label="${label}"]').click()`);
  await road.app.waitFor('return !!document.querySelector(".account-page [data-card=device]")');
};
const shoot = async (name) => writeFileSync(join(tmpdir(), `kalvo-${name}.png`), await road.app.screenshot());

test('the account page shows the store, its hours with today marked, the policies and the device', async () => {
  const { app } = road;
  await openAccount('معلومات المكتبة');
  const label = await app.invoke('os_label', {});
  assert.equal(label.ok, true);
  await app.waitFor(`return document.querySelector('[data-card=device]').textContent.includes(${JSON.stringify(label.value)})`);
  const page = await app.execute(`
    const text = (s) => document.querySelector(s).textContent;
    return {
      store: text('[data-card=store]'),
      device: text('[data-card=device]'),
      days: [...document.querySelectorAll('.account-hours__day')].map((d) => ({ text: d.textContent, today: d.dataset.today === 'true' })),
    };`);
  assert.match(page.store, /مكتبة النور/);
  assert.match(page.store, /نشطة/);
  assert.match(page.device, /طباعة تلقائية/);
  assert.match(page.device, /v0\.2\.11/);
  assert.match(page.device, /متصل/);
  assert.equal(page.days.length, 7);
  const today = (new Date().getDay() + 1) % 7;
  assert.deepEqual(page.days.map((d) => d.today), [0, 1, 2, 3, 4, 5, 6].map((d) => d === today));
  assert.match(page.days[today].text, /· اليوم/);
  const store = (await road.dev.state()).stores.find((s) => s.slug === 'al-noor') ?? (await road.dev.state()).stores[0];
  if (store?.governorate) assert.ok(page.store.includes(store.governorate));

  for (const [width, height] of [[1024, 640], [1920, 1080]]) {
    await app.setWindowSize(width, height);
    await shoot(`account-ar-${width}`);
  }
});

test('the QR dialog shows the shop link as a code that decodes back to it', async () => {
  const { app, dev } = road;
  await click(app, '.account-identity button', 'QR');
  await app.waitFor(`return document.querySelector('${QR} img')?.src.startsWith('data:image/png;base64,')`);
  const src = await app.execute(`return document.querySelector('${QR} img').src`);
  const file = join(road.work, 'qr.png');
  writeFileSync(file, Buffer.from(src.slice(src.indexOf(',') + 1), 'base64'));
  assert.equal(execFileSync('zbarimg', ['--raw', '-q', file], { encoding: 'utf8' }).trim(), `${dev.url}/al-noor`);
  await shoot('qr-ar-1920');
  await app.setWindowSize(1024, 640);
  await shoot('qr-ar-1024');
  await app.execute(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`);
  await app.waitFor(`return !document.querySelector('${QR}')`);
});

test('in English too, and logout returns to pairing at once', async () => {
  const { app } = road;
  await app.execute("localStorage.setItem('nadr_language', 'en'); location.reload();");
  await app.waitFor('return !!document.querySelector(".sidebar")', 30_000);
  await openAccount('Store Information');
  for (const [width, height] of [[1024, 640], [1920, 1080]]) {
    await app.setWindowSize(width, height);
    await shoot(`account-en-${width}`);
    await click(app, '.account-identity button', 'QR');
    await app.waitFor(`return !!document.querySelector('${QR} img')`);
    await shoot(`qr-en-${width}`);
    await app.execute("document.querySelector('.shop-qr').click()");
    await app.waitFor(`return !document.querySelector('${QR}')`);
  }
  await click(app, '.account-page button', 'Logout');
  await app.waitFor('return !!document.querySelector(".pairing__form")', 20_000);
});
