// What the settings screen saves is what the back end sent, read back from
// the stand-in: a store name and address of 50,000 characters stay whole, a
// location the back end sends as numeric text stays that location. With
// such a name every screen still answers; the time each took to show, in the
// page, is printed beside the same with the seed's name.
// Screenshots of the screens this concerns, in both languages and at both
// window sizes, go to $KALVO_SHOTS (default: the temporary folder).
// e2e: takes long (started first by tests/e2e/run_files.mjs)
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { click, fillScript, pairThroughScreen, startRoad } from './print_road_support.js';

const LONG_NAME = `مكتبة النور ${'ن'.repeat(50_000)}`;
const LONG_ADDRESS = `شارع السلطان قابوس ${'ش'.repeat(50_000)}`;
const shots = process.env.KALVO_SHOTS || tmpdir();

describe('settings round trips against the stand-in', { timeout: 300_000 }, () => {
  let road;
  let dev;
  let app;
  const shoot = async (name) => {
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, `kalvo-round-trip-${name}.png`), await app.screenshot());
  };
  const inputValue = (caption) => app.execute(`
    const [caption] = arguments;
    const label = [...document.querySelectorAll('.field-label')].find((el) => el.querySelector('.field-label__caption')?.textContent === caption);
    return label?.querySelector('input')?.value ?? null;`, [caption]);
  const fill = async (caption, value) => {
    await app.execute(`
      const [caption] = arguments;
      for (const el of document.querySelectorAll('.field-label')) {
        if (el.querySelector('.field-label__caption')?.textContent === caption) el.querySelector('input')?.setAttribute('data-e2e-field', caption);
      }`, [caption]);
    assert.equal(await app.execute(fillScript, [`[data-e2e-field="${caption}"]`, value]), true, caption);
  };
  const stored = async () => (await dev.state()).stores.find((s) => s.slug === 'al-noor');
  // a new page, which reads the profile afresh; the old one may still answer until it is gone
  const reload = async (language) => {
    await app.execute(`window.__leaving = true; ${language ? `localStorage.setItem('nadr_language', '${language}');` : ''} location.reload();`);
    await app.waitFor('return !window.__leaving && !!document.querySelector(".sidebar .nav-item") && !!document.querySelector(".sidebar .ui-store")', 30_000);
  };
  // Each screen opened from the sidebar: milliseconds from the click to the
  // second frame after the screen is up, measured in the page.
  const screenTimes = async () => {
    const paths = await app.execute('return [...document.querySelectorAll(".sidebar .nav-item")].map((a) => a.getAttribute("href"))');
    assert.ok(paths.length >= 8, JSON.stringify(paths));
    const times = {};
    for (const path of [...paths, '/account']) {
      times[path] = await app.executeAsync(`
        const [path, done] = arguments;
        const began = performance.now();
        if (path === '/account') document.querySelector('.account-btn').click();
        else document.querySelector('.sidebar .nav-item[href="' + path + '"]').click();
        const up = () => document.querySelector(path === '/account' ? '.account-btn--current' : '.sidebar .nav-item--active[href="' + path + '"]')
          && document.querySelector('.shell__content > *');
        const frame = () => requestAnimationFrame(() => (up() ? requestAnimationFrame(() => done(Math.round(performance.now() - began))) : frame()));
        frame();`, [path]);
    }
    return times;
  };

  before(async () => {
    road = await startRoad({ host: { screen: '1920x1080x24' } });
    ({ dev, app } = road);
    await pairThroughScreen(road);
  });
  after(async () => {
    await road?.close();
  });

  test('every screen answers with the long name; the time each took to show is printed', async () => {
    const seed = await screenTimes();
    // a back end with decimal columns, and a shop that typed a very long name and address
    await dev.patchStore({ name: LONG_NAME, address: LONG_ADDRESS, latitude: '23.5880', longitude: '58.3829' });
    await reload();
    const long = await screenTimes();
    const figures = Object.keys(seed).map((path) => `${path} ${long[path]} ms (seed name ${seed[path]} ms)`);
    console.log(`screens with a ${LONG_NAME.length}-character store name, click to second frame: ${figures.join(', ')}`);
    const sidebar = await app.execute('return document.querySelector(".sidebar").textContent');
    assert.ok(sidebar.includes('مكتبة النور'));
    assert.ok(sidebar.length < 5_000, `the sidebar shows a bounded part of the name: ${sidebar.length}`);
  });

  test('the form holds the long texts and the location whole; a phone saved leaves them as they were', async () => {
    await click(app, '.sidebar .nav-item', 'الإعدادات');
    await app.waitFor('return !!document.querySelector(".settings-page input:not([disabled])")');
    assert.equal(await inputValue('اسم المكتبة'), LONG_NAME);
    assert.equal(await inputValue('العنوان'), LONG_ADDRESS);
    assert.ok(await app.execute('return document.querySelector(".settings-page").textContent.includes("23.58800, 58.38290")'));
    for (const [width, height] of [[1024, 640], [1920, 1080]]) {
      await app.setWindowSize(width, height);
      await shoot(`settings-ar-${width}`);
    }

    const since = (await dev.journal()).seq;
    await fill('الهاتف', '+96899001122');
    await click(app, '.settings-unsaved button', 'حفظ الكل');
    await dev.waitFor('requests', (r) => r.path === '/api/v1/shop/me' && r.status === 200, { since, timeoutMs: 20_000 });
    await app.waitFor('return !document.querySelector(".settings-unsaved")');
    const [sent, ...more] = (await dev.journal(since)).requests.filter((r) => r.method === 'PATCH' && r.path === '/api/v1/shop/store');
    assert.equal(more.length, 0);
    assert.equal(sent.status, 200);
    assert.equal(sent.json.latitude, 23.588);
    assert.equal(sent.json.longitude, 58.3829);
    const store = await stored();
    assert.equal(store.phone, '+96899001122');
    assert.equal(store.name, LONG_NAME);
    assert.equal(store.address, LONG_ADDRESS);
    assert.equal(store.latitude, 23.588);
    assert.equal(store.longitude, 58.3829);
  });

  test('an unreadable location the operator leaves alone is kept by the back end', async () => {
    await dev.patchStore({ latitude: 'N 23.6', longitude: 'E 58.4' });
    await reload();
    await click(app, '.sidebar .nav-item', 'الإعدادات');
    await app.waitFor('return !!document.querySelector(".settings-page input:not([disabled])")');
    const since = (await dev.journal()).seq;
    await fill('المنطقة', 'الخوير');
    await click(app, '.settings-unsaved button', 'حفظ الكل');
    await dev.waitFor('requests', (r) => r.path === '/api/v1/shop/me' && r.status === 200, { since, timeoutMs: 20_000 });
    const [sent] = (await dev.journal(since)).requests.filter((r) => r.method === 'PATCH' && r.path === '/api/v1/shop/store');
    assert.equal(sent.status, 200);
    assert.ok(!('latitude' in sent.json) && !('longitude' in sent.json), JSON.stringify(Object.keys(sent.json)));
    const store = await stored();
    assert.deepEqual([store.area, store.latitude, store.longitude, store.name], ['الخوير', 'N 23.6', 'E 58.4', LONG_NAME]);
  });

  test('the pricing, payments and printers screens, a price missing and a receipt answer that is no record, in both languages', async () => {
    await dev.fail({ op: 'paymentVerificationDetail', status: 200, body: 'not a record' });
    // the stand-in's prices, the first rule's price missing
    const { pricing } = await dev.state();
    const shown = (list, price) => list.map((x) => ({ ...x, price_display: `${(x[price] / 1000).toFixed(3)} ر.ع` }));
    const rules = shown(pricing.rules, 'price_per_page');
    delete rules[0].price_per_page;
    await dev.fail({ op: 'pricing', status: 200, body: { rules, finishing: shown(pricing.finishing, 'price_baisa') } });
    for (const language of ['ar', 'en']) {
      await reload(language);
      for (const path of ['/settings', '/pricing', '/printers', '/payments']) {
        await app.execute('document.querySelector(`.sidebar .nav-item[href="${arguments[0]}"]`).click()', [path]);
        const ready = {
          '/settings': 'return !!document.querySelector(".settings-page input:not([disabled])")',
          '/pricing': 'return !!document.querySelector(".price-row")',
          '/printers': 'return document.querySelectorAll(".printer-card").length === 2',
          '/payments': 'return !!document.querySelector("[data-payment-id]")',
        }[path];
        await app.waitFor(ready, 30_000);
        if (path === '/pricing') {
          const row = await app.execute(`const row = document.querySelector('.price-row[data-row-id="${rules[0].id}"]');
            return { value: row.querySelector('input').value, modified: !!row.querySelector('.ui-badge'), save: !row.querySelector('.price-row__save').disabled };`);
          assert.deepEqual(row, { value: '', modified: true, save: true });
        }
        if (path === '/printers') {
          const count = await app.execute('return document.querySelector(".ui-stat-chip__value").textContent');
          const cards = await app.execute('return document.querySelectorAll(".printer-card").length');
          assert.equal(count, String(cards));
        }
        if (path === '/payments') {
          await app.execute('document.querySelector("[data-payment-id]").click()');
          await app.waitFor('return !!document.querySelector(".receipt-dialog .ui-empty")');
          await app.waitFor(`return document.querySelector(".receipt-dialog .ui-empty").textContent === ${JSON.stringify(language === 'ar' ? 'تعذر التحميل' : 'Failed to load')}`, 20_000);
        }
        for (const [width, height] of [[1024, 640], [1920, 1080]]) {
          await app.setWindowSize(width, height);
          await shoot(`${path.slice(1)}-${language}-${width}`);
        }
        if (path === '/payments') await click(app, '.receipt-dialog button', language === 'ar' ? 'إغلاق' : 'Close');
      }
    }
    await dev.clearFailures();
  });
});
