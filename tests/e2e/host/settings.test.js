// The store settings screen in the real program against the stand-in: the
// profile and device security saved by the save-all button, a policy sent at
// once, a location picked on the map (tiles and geocoder served by the
// stand-in) and the switch to English.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { click, fillScript, pairThroughScreen, startRoad } from './print_road_support.js';

const STORE_KEYS = ['address', 'area', 'governorate', 'is_active', 'latitude', 'longitude', 'name', 'order_number_prefix', 'phone', 'wilayat'];

describe('store settings in the host', { timeout: 240_000 }, () => {
  let road;
  let dev;
  let app;
  const mark = async () => (await dev.journal()).seq;
  const patches = async (since) => (await dev.journal(since)).requests.filter((r) => r.method === 'PATCH' && r.path === '/api/v1/shop/store');

  // The input under a field caption.
  const field = (caption) => `[data-e2e-field="${caption}"]`;
  const fill = async (caption, value) => {
    await app.execute(`
      const [caption] = arguments;
      for (const el of document.querySelectorAll('.field-label')) {
        if (el.querySelector('.field-label__caption')?.textContent === caption) el.querySelector('input')?.setAttribute('data-e2e-field', caption);
      }`, [caption]);
    assert.equal(await app.execute(fillScript, [field(caption), value]), true, caption);
  };
  const value = (caption) => app.execute(`
    const [caption] = arguments;
    const label = [...document.querySelectorAll('.field-label')].find((el) => el.querySelector('.field-label__caption')?.textContent === caption);
    return label?.querySelector('input')?.value ?? null;`, [caption]);
  const unsavedCount = () => app.execute('return document.querySelector(".settings-unsaved .ui-badge")?.textContent ?? null');
  const saveAll = async (since) => {
    await click(app, '.settings-unsaved button', 'حفظ الكل');
    await dev.waitFor('requests', (r) => r.path === '/api/v1/shop/me' && r.status === 200, { since, timeoutMs: 20_000 });
    await app.waitFor('return !document.querySelector(".settings-unsaved")');
  };

  before(async () => {
    road = await startRoad();
    ({ dev, app } = road);
    await pairThroughScreen(road);
    await click(app, '.sidebar .nav-item', 'الإعدادات');
    await app.waitFor('return !!document.querySelector(".settings-page input:not([disabled])")');
  });
  after(async () => {
    await road?.close();
  });

  test('a changed name and phone are saved with exactly the ten store keys', async () => {
    const since = await mark();
    await fill('اسم المكتبة', 'مكتبة النور الجديدة');
    await fill('الهاتف', ' +96899887766 ');
    assert.equal(await unsavedCount(), '1');
    await saveAll(since);
    const [sent, ...more] = await patches(since);
    assert.equal(more.length, 0);
    assert.deepEqual(Object.keys(sent.json).sort(), STORE_KEYS);
    assert.equal(sent.json.name, 'مكتبة النور الجديدة');
    assert.equal(sent.json.phone, '+96899887766');
    assert.equal(sent.status, 200);
    const store = (await dev.state()).stores.find((s) => s.name === 'مكتبة النور الجديدة');
    assert.equal(store.phone, '+96899887766');
  });

  test('a device password with its confirmation goes to device security', async () => {
    const since = await mark();
    await fill('كلمة مرور الجهاز', 'new-secret');
    await fill('تأكيد كلمة المرور', 'new-secret');
    await saveAll(since);
    const puts = (await dev.journal(since)).requests.filter((r) => r.path === '/api/v1/shop/store/device-security');
    assert.equal(puts.length, 1);
    assert.deepEqual(puts[0].json, { device_password: 'new-secret', device_confirm_phone: '+96891112233' });
    assert.equal(puts[0].status, 200);
    assert.deepEqual(await patches(since), []);
    assert.equal(await value('كلمة مرور الجهاز'), '');
  });

  test('a policy is sent at once with its one key while unsaved edits stay counted', async () => {
    await fill('المنطقة', 'الخوير');
    assert.equal(await unsavedCount(), '1');
    const since = await mark();
    await click(app, 'button[aria-label="مدة الاحتفاظ بالملفات"]');
    await click(app, '[role="option"]', '7 أيام');
    const sent = await dev.waitFor('requests', (r) => r.method === 'PATCH' && r.path === '/api/v1/shop/store', { since });
    assert.deepEqual(sent.json, { file_retention_policy: 'seven_days' });
    await app.waitFor('return [...document.querySelectorAll(".toast-card__title")].some((e) => e.textContent.includes("تم حفظ سياسة احتفاظ الملفات"))');
    assert.equal(await unsavedCount(), '1');
    assert.equal(await value('المنطقة'), 'الخوير');
    await click(app, '.settings-unsaved button', 'إعادة تعيين');
    await app.waitFor('return !document.querySelector(".settings-unsaved")');
  });

  test('a location dragged on the map fills the coordinates and the address read back', async () => {
    await fill('المنطقة', '');
    const since = await mark();
    await click(app, '.map-trigger');
    await app.waitFor('return !!document.querySelector(".shop-map-canvas .shop-map-pin") && !document.querySelector(".shop-map-boot")', 30_000);
    await dev.waitFor('requests', (r) => r.path.startsWith('/tiles/') && r.status === 200, { since, timeoutMs: 20_000 });
    const pin = await app.execute(`
      const box = document.querySelector('.shop-map-pin').getBoundingClientRect();
      return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + 14) };`);
    await app.actions([{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: 'viewport', x: pin.x, y: pin.y, duration: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', origin: 'viewport', x: pin.x + 20, y: pin.y + 10, duration: 100 },
        { type: 'pointerMove', origin: 'viewport', x: pin.x + 60, y: pin.y + 40, duration: 200 },
        { type: 'pointerUp', button: 0 },
      ],
    }]);
    const reverse = await dev.waitFor('requests', (r) => r.path === '/nominatim/reverse', { since, timeoutMs: 20_000 });
    assert.equal(reverse.headers['user-agent'], `Kalvo Desktop/0.2.11 (${dev.url})`);
    assert.equal(reverse.headers['accept-language'], 'ar');
    assert.equal(reverse.query.zoom, '18');
    await app.waitFor('const b = [...document.querySelectorAll(".shop-map-actions button")].at(-1); return !!b && !b.disabled');
    await click(app, '.shop-map-actions button', 'تأكيد الموقع');
    await app.waitFor('return !document.querySelector(".shop-map-dialog")');

    assert.equal(await value('المنطقة'), 'روي');
    assert.equal(await value('العنوان'), 'روي, ولاية مطرح, محافظة مسقط, عُمان');
    const saved = await mark();
    await saveAll(saved);
    const [sent] = await patches(saved);
    const lat = Number(reverse.query.lat);
    const lon = Number(reverse.query.lon);
    assert.equal(sent.json.latitude, Math.round(lat * 1e6) / 1e6);
    assert.equal(sent.json.longitude, Math.round(lon * 1e6) / 1e6);
    assert.ok(lat < 23.5957 && lon > 58.5449, `the pin moved down and to the right: ${lat}, ${lon}`);
    assert.equal(sent.json.area, 'روي');
  });

  test('the Linux host asks for the mark guard: a word that ends in a mark is closed by a non-joiner', async () => {
    assert.equal(await app.execute('return window.__KALVO_MARK_GUARD__'), true);
    assert.equal(await app.execute('return document.querySelector(".setting-row__title").textContent'), 'طباعة تلقائية للمدفوع مسبقاً\u200c');
  });

  test('the page is told how the web view paints; without compositing a toast appears at once and counts down in steps, every card on one beat', async () => {
    const mode = /kalvo: rendering: (\S+)/.exec(app.log())?.[1];
    assert.ok(mode, 'the program logs how it paints');
    assert.equal(await app.execute('return document.documentElement.getAttribute("data-paint")'), mode);
    const [enter, life] = await app.execute(`const card = document.createElement('div');
      card.className = 'toast-card animate-toast-in';
      card.innerHTML = '<span class="toast-card__life animate-toast-life" style="--life-steps: 55"></span>';
      document.body.append(card);
      const timing = [getComputedStyle(card).animationName, getComputedStyle(card.firstChild).animationTimingFunction];
      card.remove();
      return timing;`);
    if (mode !== 'no-compositing') {
      assert.deepEqual([enter, life], ['toast-in', 'linear']);
      return;
    }
    assert.deepEqual([enter, life], ['none', 'steps(55)']);

    // Two new orders a moment apart: their cards' bars step together, each
    // started on the page clock's tenth of a second.
    await dev.injectOrder({ customer_name: 'خطوة أولى' });
    await new Promise((r) => setTimeout(r, 150));
    await dev.injectOrder({ customer_name: 'خطوة ثانية' });
    const starts = `return [...document.querySelectorAll('.toast-card__life')].flatMap((bar) => bar.getAnimations().map((a) => a.startTime))`;
    await app.waitFor(`${starts}.length >= 2`, 20_000);
    for (const start of await app.execute(starts)) assert.equal(start % 100, 0, `a bar started at ${start} ms`);
    // Closed, as those the stack held back come forward, out of the next tests' way.
    await app.waitFor(`document.querySelectorAll('.toast-card__close').forEach((b) => b.click()); return !document.querySelector('.toast-card')`, 20_000);
  });

  test('switching to English turns the page left to right and renames the weekdays', async () => {
    assert.ok(await app.execute('return document.body.textContent.includes("السبت")'));
    await click(app, 'button[aria-label="اللغة"]');
    await click(app, '[role="option"]', 'English');
    await app.waitFor('return document.documentElement.dir === "ltr"');
    await app.waitFor('return [...document.querySelectorAll(".hours__day")].map((e) => e.textContent).join() === "Saturday,Sunday,Monday,Tuesday,Wednesday,Thursday,Friday"');
    assert.equal(await app.execute('return document.querySelector(".ui-page-header__title").textContent'), 'Settings');
  });
});
