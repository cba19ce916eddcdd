// The back office in the real program against the stand-in: receipts are
// reviewed (the PDF in a frame that cannot reach the host), prices saved and
// a failed switch rolled back, the CSV saved through the native dialog and
// the printable report written and handed to the system's opener.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startHost } from './harness.js';
import { openerHome } from './opener_log.js';
import { click, fillScript, pairThroughScreen } from './print_road_support.js';
import { answerSaveDialog, displayOf } from './services_support.js';
import { startBackend } from '../browser/harness.js';

let dev;
let app;
let opener;
let ids;

before(async () => {
  dev = await startBackend();
  ids = (await dev.info()).ids;
  opener = openerHome();
  app = await startHost({ backend: dev, home: opener.home, env: opener.env });
  await pairThroughScreen({ app, dev });
});

after(async () => {
  if (app) await app.stop();
  if (opener) opener.remove();
  if (dev) await dev.close();
});

const open = async (label, ready) => {
  await click(app, '.sidebar__nav .nav-item', label);
  await app.waitFor(`return !!document.querySelector(${JSON.stringify(ready)})`);
};
// Pressed from a timer so that a blocking dialog it opens does not hold the script.
const pressLater = (selector, text) => app.execute(`const [s, t] = arguments;
  const el = [...document.querySelectorAll(s)].find((e) => !e.disabled && e.textContent.includes(t));
  if (!el) return false;
  setTimeout(() => el.click(), 0);
  return true;`, [selector, text]);
const lastRequest = (method, path, since) =>
  dev.waitFor('requests', (r) => r.method === method && r.path === path && r.status !== null, { since, timeoutMs: 15_000 });
const dialogGone = () => app.waitFor('return !document.querySelector(".receipt-dialog")');
// The receipt frame once the web view's PDF viewer shows in it: what the
// frame's document is and reaches (the viewer itself runs in an origin of
// its own, out of the page's reach).
async function pdfShown() {
  for (const end = Date.now() + 15_000; ; await new Promise((r) => setTimeout(r, 200))) {
    const inside = await app.inFrame('iframe.receipt-viewer__frame', `
      const viewer = document.querySelector('iframe[src^="webkit-pdfjs-viewer:"]');
      let viewerReach = 'none';
      if (viewer) try { viewerReach = typeof viewer.contentWindow.document.body; } catch (e) { viewerReach = 'refused'; }
      return { href: location.href, bridge: typeof window.__KALVO__, handlers: typeof (window.webkit && window.webkit.messageHandlers),
        viewerReach };`).catch(() => null);
    if (inside && inside.viewerReach !== 'none') return inside;
    if (Date.now() > end) throw new Error(`no PDF viewer in the receipt frame: ${JSON.stringify(inside)}`);
  }
}
const openReceipt = async (paymentId) => {
  await click(app, `.review-entry[data-payment-id="${paymentId}"]`);
  await app.waitFor('return !!document.querySelector(".receipt-facts")');
};

test('receipts: the PDF frame has no way to the host; confirm, reject and a new-receipt request reach the back end as sent', async () => {
  await open('مراجعة الدفع', '.review-entry');
  const P = ids.payments;

  await openReceipt(P.pdfReceipt);
  const address = `${dev.url}/files/receipts/pay-2001/`;
  await dev.waitFor('requests', (r) => r.path.startsWith('/files/receipts/pay-2001/') && r.status === 200);
  const inside = await pdfShown();
  // The frame never loads the receipt's address: it shows the bytes the host fetched.
  assert.ok(inside.href.startsWith('blob:kalvo://localhost/'), inside.href);
  assert.equal(inside.bridge, 'undefined');
  assert.equal(inside.handlers, 'undefined');
  assert.equal(inside.viewerReach, 'refused');
  const src = await app.execute('return document.querySelector(".receipt-viewer__link").getAttribute("href")');
  assert.ok(src.startsWith(address), src);
  // "Download / open" goes to the system's opener, never into the window.
  await click(app, '.receipt-viewer__link');
  await opener.waitFor((line) => line === src);
  assert.equal(await app.execute('return location.href.startsWith("kalvo://localhost/")'), true);

  // Confirm goes through the blocking yes/no question.
  let since = (await dev.journal()).seq;
  await pressLater('.receipt-facts__actions button', 'تأكيد الدفع');
  for (const end = Date.now() + 10_000; ;) {
    try {
      assert.equal(await app.alertText(), 'تأكيد استلام الدفع لهذا الطلب؟');
      break;
    } catch (err) {
      if (Date.now() > end) throw err;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  await app.acceptAlert();
  const verify = await lastRequest('POST', `/api/v1/shop/payment-verification/${P.pdfReceipt}/verify`, since);
  assert.equal(verify.status, 200);
  assert.equal(verify.body, '');
  await dialogGone();

  since = (await dev.journal()).seq;
  await openReceipt(P.imageReceipt);
  await app.waitFor('return !!document.querySelector("img.receipt-viewer__image")');
  await click(app, '.receipt-facts__actions button', 'رفض الإيصال');
  await app.execute(`const s = document.querySelector('.receipt-reject select'); s.value = 'other';
    s.dispatchEvent(new Event('change', { bubbles: true }));`);
  await app.execute(`const el = document.querySelector('.receipt-reject textarea');
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(el, '  المبلغ ناقص ريال  ');
    el.dispatchEvent(new Event('input', { bubbles: true }));`);
  await click(app, '.receipt-reject button', 'تأكيد الرفض');
  const reject = await lastRequest('POST', `/api/v1/shop/payment-verification/${P.imageReceipt}/reject`, since);
  assert.equal(reject.status, 200);
  assert.equal(reject.body, JSON.stringify({ reason: 'other', note: 'المبلغ ناقص ريال' }));
  await dialogGone();

  since = (await dev.journal()).seq;
  await openReceipt(P.duplicate);
  assert.equal(await app.execute('return document.querySelector(".receipt-box--danger").textContent'), 'تحذير: إيصال مكرر محتمل — طلب #0987');
  await click(app, '.receipt-facts__actions button', 'طلب إيصال جديد');
  const renew = await lastRequest('POST', `/api/v1/shop/payment-verification/${P.duplicate}/request-new-receipt`, since);
  assert.equal(renew.body, JSON.stringify({ reason: 'unreadable_receipt' }));
  await dialogGone();

  // A receipt that cannot be loaded says so and keeps its Close.
  await dev.fail({ op: 'paymentVerificationDetail', status: 404, body: { message: 'الدفعة غير موجودة' }, times: 1 });
  await click(app, `.review-entry[data-payment-id="${P.attempts}"]`);
  await app.waitFor('return document.querySelector(".receipt-dialog")?.textContent.includes("الدفعة غير موجودة")');
  await click(app, '.receipt-dialog__bar button', 'إغلاق');
  await dialogGone();

  const state = await dev.state();
  const status = (id) => state.payments.find((p) => p.id === id).status;
  assert.deepEqual([status(P.pdfReceipt), status(P.imageReceipt), status(P.duplicate)], ['verified', 'rejected', 'new_receipt_required']);
});

test('receipts: a receipt that redirects to a local file shows the failure in the open dialog; the web process lives', async () => {
  const P = ids.payments;
  await open('مراجعة الدفع', '.review-entry');
  await dev.fail({ op: 'receiptFile', status: 302, body: null, headers: { location: 'file:///etc/hostname' } });
  await openReceipt(P.attempts);
  await dev.waitFor('requests', (r) => r.path.startsWith(`/files/receipts/${P.attempts}/`) && r.status === 302);
  await app.waitFor('return document.querySelector(".receipt-viewer__none")?.textContent === "تعذر عرض المعاينة"');
  // Opened again, the same receipt fails the same way, and nothing else happens to the window.
  await click(app, '.receipt-dialog__bar button', 'إغلاق');
  await dialogGone();
  await openReceipt(P.attempts);
  await app.waitFor('return document.querySelector(".receipt-viewer__none")?.textContent === "تعذر عرض المعاينة"');
  assert.equal(await app.execute('return !!document.querySelector(".receipt-dialog") && !document.querySelector("iframe")'), true);
  assert.doesNotMatch(app.log(), /the page's web process/);

  // Once the address answers with the document, it shows.
  await dev.clearFailures();
  await click(app, '.receipt-dialog__bar button', 'إغلاق');
  await dialogGone();
  await openReceipt(P.attempts);
  assert.ok((await pdfShown()).href.startsWith('blob:kalvo://localhost/'));
  await click(app, '.receipt-dialog__bar button', 'إغلاق');
  await dialogGone();
  assert.doesNotMatch(app.log(), /the page's web process/);
});

test('pricing: a saved price reaches the back end; a failed switch is rolled back', async () => {
  await open('الأسعار', '.price-row');
  let since = (await dev.journal()).seq;
  await app.execute(fillScript, ['[data-row-id="rule-1"] input', '75']);
  await click(app, '[data-row-id="rule-1"] .price-row__save');
  const saved = await lastRequest('PATCH', '/api/v1/shop/pricing/rules/rule-1', since);
  assert.equal(saved.status, 200);
  assert.equal(saved.body, JSON.stringify({ price_per_page: 75 }));
  await app.waitFor('return document.querySelector("[data-row-id=\\"rule-1\\"] input").value === "75" && document.querySelector(".ui-page-header__actions").textContent.includes("متزامن")');

  since = (await dev.journal()).seq;
  await dev.fail({ op: 'updateFinishing', status: 503, times: 1 });
  await app.watchToasts();
  await click(app, '[data-row-id="fin-1"] [role="switch"]');
  const hidden = await lastRequest('PATCH', '/api/v1/shop/pricing/finishing/fin-1', since);
  assert.equal(hidden.body, JSON.stringify({ is_active: false }));
  assert.equal(hidden.status, 503);
  await app.waitFor(`const s = document.querySelector('[data-row-id="fin-1"] [role="switch"]');
    return s.getAttribute('aria-checked') === 'true' && !s.disabled`);
  const toasts = await app.toastsShown('danger', 'text');
  assert.ok(toasts.some((text) => text.includes('الخدمة غير متاحة مؤقتاً')), JSON.stringify(toasts));
  assert.equal((await dev.state()).pricing.finishing.find((f) => f.id === 'fin-1').is_active, true);
});

test('reports: the CSV is saved through the dialog, defused; the HTML report is written and opened', async () => {
  await dev.injectOrder({ customer_name: '=HYPERLINK("x")', customer_phone: '+96891230000' }, { announce: false });
  await open('التقارير', '[data-export="excel"]');
  const shownOrders = await app.execute('return [...document.querySelectorAll("[data-table=\\"orders\\"] tbody tr td:first-child")].map((td) => td.textContent)');

  const target = join(app.home, 'store-report');
  await app.watchToasts();
  await Promise.all([click(app, '[data-export="excel"]'), answerSaveDialog(displayOf(app.home), target)]);
  await app.waitForToast('success', 'text', 'تم حفظ ملف Excel', { includes: true });
  const bytes = readFileSync(`${target}.csv`);
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const text = bytes.toString('utf8').slice(1);
  assert.ok(text.endsWith('\r\n') && !text.endsWith('\r\n\r\n'));
  assert.equal(text.replace(/"[^"]*"/g, '').replace(/\r\n/g, '').includes('\n'), false, 'every line ends in CR LF');
  const sheets = text.slice(0, -2).split('\r\n\r\n').map((block) => block.split('\r\n'));
  assert.deepEqual(sheets.map((s) => s.slice(0, 2)), [
    ['الملخص', 'البند,القيمة'],
    ['الطلبات النشطة', 'الطلب,العميل,الهاتف,الحالة,الدفع,المبلغ,الوقت'],
    ['المدفوعات', 'الطلب,العميل,المبلغ,الحالة,الطريقة,التاريخ'],
  ]);
  const state = await dev.state();
  const active = state.orders.filter((o) => o.store_id === ids.store && !['collected', 'completed', 'cancelled'].includes(o.status));
  assert.equal(sheets[0].length, 2 + 6);
  assert.equal(sheets[1].length, 2 + active.length);
  assert.equal(sheets[2].length, 2 + state.payments.filter((p) => p.store_id === ids.store).length);
  assert.deepEqual(sheets[1].slice(2).map((line) => line.split(',')[0]), shownOrders);
  assert.ok(sheets[1].some((line) => line.includes(',"\'=HYPERLINK(""x"")",+96891230000,')), sheets[1].join('\n'));

  const before = opener.opened().length;
  await click(app, '[data-export="pdf"]');
  const path = await opener.waitFor((line, i) => i >= before && line.endsWith('.html'));
  assert.match(path, new RegExp(`^${app.dataDir.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/nadr-report-\\d+\\.html$`));
  const html = readFileSync(path, 'utf8');
  const lines = html.split('\n');
  assert.equal(lines.length, 22);
  assert.deepEqual([lines[0], lines[1], lines[21]], ['<!DOCTYPE html>', '<html lang="ar" dir="rtl">', '</html>']);
  assert.ok(lines[15].startsWith('  <p class="meta"><bdi>مكتبة النور</bdi> · <bdi>'));
  assert.ok(lines[18].includes('>=HYPERLINK(&quot;x&quot;)</td>'));
  await app.waitForToast('success', 'text', 'تم فتح التقرير', { includes: true });
});
