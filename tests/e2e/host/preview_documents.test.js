// The document preview of the order panel in the real program: images come
// through the host's HTTP service like PDFs (an address outside its scope is
// never reached), and a document host that fails or stalls ends in the
// preview's failure, not in an endless loading text or a wrong hint.
// e2e: takes long (started first by tests/e2e/run_files.mjs)
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { click, pairThroughScreen, startRoad } from './print_road_support.js';
import { serve } from './services_support.js';

const FAILED = { ar: 'تعذر عرض المعاينة', en: 'Preview unavailable' };
const HINT = 'المعاينة المباشرة متاحة لملفات PDF والصور فقط.';
const IMAGE_ITEM = { filename: 'photo.png', mime_type: 'image/png', page_count: 1, copies: 2, color_mode: 'color',
  paper_size: 'A4', sides: 'single', orientation: 'portrait', page_range: null, finishing: null };
const PDF_ITEM = { ...IMAGE_ITEM, filename: 'doc.pdf', mime_type: 'application/pdf', copies: 1 };

describe('document preview in the host', { timeout: 300_000 }, () => {
  let road;
  let dev;
  let app;
  let outside;
  const hits = [];

  const shoot = async (name) => writeFileSync(join(tmpdir(), `kalvo-preview-${name}.png`), await app.screenshot());
  const bodyText = () => app.execute('return document.querySelector(".doc-preview__body")?.textContent ?? null');
  // Opens the preview of the order's first file (on the print result, as with print options).
  const openPreview = async (order) => {
    await app.waitFor(`return !!document.querySelector('tr[data-order-id="${order.id}"]')`, 40_000);
    await click(app, `tr[data-order-id="${order.id}"]`);
    await click(app, '.order-panel__preview');
    await app.waitFor('return !!document.querySelector("[role=dialog] #file-preview-title")');
  };
  const closePreview = async () => {
    await click(app, '.doc-preview__close');
    await app.waitFor('return !document.querySelector(".doc-preview")');
  };
  // The print result and the document of an image order, at the window's
  // declared size and at full HD (the window sized first: narrower than
  // 1280 px the dashboard has no order panel to open the preview from).
  const shootSizes = async (order, language) => {
    for (const [width, height] of [[1280, 800], [1920, 1080]]) {
      await app.setWindowSize(width, height);
      await openPreview(order);
      await app.waitFor('return document.querySelector("img.print-result__image")?.naturalWidth > 0');
      await shoot(`image-${language}-${width}`);
      await click(app, '.doc-preview__tab:not(.doc-preview__tab--on)');
      await app.waitFor('return document.querySelector(".doc-preview__image img")?.naturalWidth > 0');
      await shoot(`document-${language}-${width}`);
      await closePreview();
    }
  };
  const imageSources = () => app.execute('return [...document.querySelectorAll(".doc-preview img")].map((i) => [i.getAttribute("src"), i.naturalWidth])');

  before(async () => {
    outside = await serve({ '/photo.png': (req, res) => { hits.push(req.url); res.end('not an image'); } });
    road = await startRoad({ host: { screen: '1920x1080x24' } });
    ({ dev, app } = road);
    await pairThroughScreen(road);
  });
  after(async () => {
    await road?.close();
    await outside?.close();
  });

  test('an image is fetched through the host and shown from the page\'s own bytes, in the print result and the document', async () => {
    const { order } = await dev.injectOrder({ customer_name: 'صورة', items: [IMAGE_ITEM] });
    const since = (await dev.journal()).seq;
    await openPreview(order);
    await app.waitFor('return document.querySelector("img.print-result__image")?.naturalWidth > 0');
    const [[src]] = await imageSources();
    assert.match(src, /^blob:kalvo:\/\/localhost\//);
    await click(app, '.doc-preview__tab', 'المستند');
    await app.waitFor('return document.querySelector(".doc-preview__image img")?.naturalWidth > 0');
    assert.match((await imageSources())[0][0], /^blob:/);
    const fetched = await dev.requests((r) => r.seq > since && r.path === `/files/orders/${order.id}/0/photo.png`);
    assert.ok(fetched.length >= 1);
    assert.ok(fetched.every((r) => !r.headers['x-device-token']));
    await closePreview();
    await shootSizes(order, 'ar');
  });

  test('an image outside the HTTP scope is never requested, and the preview says it failed without the type hint', async () => {
    const { order } = await dev.injectOrder({ customer_name: 'خارج النطاق', items: [{ ...IMAGE_ITEM, file_url: outside.url('/photo.png') }] });
    await openPreview(order);
    await app.waitFor(`return document.querySelector(".doc-preview__body")?.textContent.includes(${JSON.stringify(FAILED.ar)})`);
    assert.ok(!(await bodyText()).includes(HINT));
    assert.deepEqual(await imageSources(), []);
    assert.deepEqual(hits, []);
    await closePreview();
  });

  test('a PDF whose host answers 404 fails without the type hint; a stalled one gives up within the request limit', async () => {
    const { order } = await dev.injectOrder({ customer_name: 'مستند مفقود', items: [PDF_ITEM] });
    await dev.fail({ op: 'orderFile', status: 404, times: 1 });
    await openPreview(order);
    await app.waitFor(`return document.querySelector(".doc-preview__body")?.textContent.includes(${JSON.stringify(FAILED.ar)})`);
    assert.ok(!(await bodyText()).includes(HINT));
    await shoot('failed-ar-1920');
    await closePreview();

    await dev.fail({ op: 'orderFile', hang: true, times: 1 });
    const began = Date.now();
    await openPreview(order);
    await app.waitFor('return document.querySelector(".doc-preview__body")?.textContent.includes("جاري التحميل")');
    await app.waitFor(`return document.querySelector(".doc-preview__body")?.textContent.includes(${JSON.stringify(FAILED.ar)})`, 60_000);
    assert.ok(Date.now() - began >= 20_000, 'gave up before the request limit');
    assert.ok(!(await bodyText()).includes(HINT));
    await closePreview();
    await dev.releaseHanging();
    await dev.clearFailures();
  });

  test('in English too', async () => {
    await app.execute("localStorage.setItem('nadr_language', 'en'); location.reload();");
    await app.waitFor('return !!document.querySelector(".sidebar")', 30_000);
    const { order } = await dev.injectOrder({ customer_name: 'Image', items: [IMAGE_ITEM] });
    await shootSizes(order, 'en');
    await dev.fail({ op: 'orderFile', status: 404, times: 1 });
    await openPreview(order);
    await app.waitFor(`return document.querySelector(".doc-preview__body")?.textContent.includes(${JSON.stringify(FAILED.en)})`);
    assert.ok(!(await bodyText()).includes('Live preview is available'));
    await shoot('failed-en-1920');
    await closePreview();
  });
});
