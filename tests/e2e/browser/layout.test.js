// Every screen at the window's minimum size, 1024 by 640, in both languages,
// with a busy counter's data and long Arabic names: nothing sticks out of its
// card, the document never scrolls, every sidebar entry and the pairing
// screen's legal links can be reached, and an open dialog covers the whole
// window and holds the keyboard focus until it gives it back.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startStack } from './harness.js';
import { cardOverflows, dialogCover, documentOverflow } from './layout_probe.js';

const LONG_NAME = 'عبدالرحمن بن سالم بن محمد الحارثي البوسعيدي';
const LONG_FILE = 'ملف المحاضرة الأولى النسخة النهائية المعتمدة.pdf';

const TEXTS = {
  ar: { terms: 'الشروط والترخيص', privacy: 'سياسة الخصوصية', history: 'سجل المدفوعات' },
  en: { terms: 'Terms & license', privacy: 'Privacy policy', history: 'Payment History' },
};

// What shows that a screen has its data, by its position in the sidebar.
const SCREENS = [
  ['home', '.dashboard__table tbody tr'],
  ['orders', '[data-screen="orders"] tbody tr'],
  ['queue', '[data-screen="queue"] .queue-card'],
  ['printers', '[data-screen="printers"] .ui-empty'],
  ['payments', '[data-screen="payments"] .review-entry'],
  ['customers', '[data-screen="customers"] tbody tr'],
  ['pricing', '[data-screen="pricing"] .price-row'],
  ['reports', '[data-screen="reports"] tbody tr'],
  ['settings', '.settings-security input'],
];

let stack;
before(async () => {
  stack = await startStack();
  const { dev } = stack;
  await dev.bulkOrders({ count: 400 });
  for (const [i, status] of ['queued', 'printing', 'ready', 'payment_pending'].entries()) {
    await dev.injectOrder({
      customer_name: `${LONG_NAME} ${i + 1}`, status, payment_status: 'unpaid', total_baisa: 1123450,
      created_at: new Date(Date.now() - (35 + i) * 60_000).toISOString(),
      items: [{ filename: LONG_FILE, mime_type: 'application/pdf', page_count: 12, copies: 2, color_mode: 'color',
        paper_size: 'A3', sides: 'duplex', orientation: 'landscape', page_range: '3-5', finishing: null }],
    }, { announce: false });
  }
});
after(async () => {
  await stack?.close();
});

async function noOverflow(where) {
  const faults = await stack.page.evaluate(cardOverflows);
  assert.deepEqual(faults, [], `${where}: content wider than its card`);
  assert.deepEqual(await stack.page.evaluate(documentOverflow), { width: 0, height: 0 }, `${where}: the document scrolls`);
}

/** The element can be brought into view and is the one a click there would reach. */
async function reachable(locator, what) {
  await locator.scrollIntoViewIfNeeded();
  const hit = await locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    const inside = r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
    return inside && el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
  });
  assert.ok(hit, `${what} cannot be reached`);
}

async function openScreens(language) {
  const { page, dev, site } = stack;
  const x = TEXTS[language];
  const info = await dev.info();
  await page.setViewportSize({ width: 1024, height: 640 });
  await page.addInitScript((l) => window === window.top && localStorage.setItem('nadr_language', l), language);
  await page.goto(site.url);
  const slug = page.locator('input[autocomplete="organization"]');
  await slug.waitFor();

  await page.waitForTimeout(300); // the card's fade-up
  await noOverflow('pairing');
  await reachable(page.getByRole('button', { name: x.terms }), 'the terms link');
  await reachable(page.getByRole('button', { name: x.privacy }), 'the privacy link');
  await slug.fill(info.store_slug);
  await page.locator('input[type="password"]').fill(info.device_password);
  await page.locator('form button[type="submit"]').click();
  await page.locator('input[inputmode="numeric"]').waitFor();
  await noOverflow('pairing code');
  await page.locator('form button[type="submit"]').click();
  await page.locator('.sidebar').waitFor();

  const entries = page.locator('.sidebar__nav a');
  assert.equal(await entries.count(), SCREENS.length);
  for (let i = 0; i < SCREENS.length; i++) await reachable(entries.nth(i), `sidebar entry ${i + 1}`);
  await reachable(page.locator('.account-btn'), 'the account button');

  for (const [i, [name, ready]] of SCREENS.entries()) {
    await entries.nth(i).click();
    await page.locator(ready).first().waitFor();
    await noOverflow(name);
  }
  await entries.nth(4).click();
  await page.getByRole('button', { name: x.history, exact: true }).click();
  await page.locator('[data-screen="payments"] tbody tr').first().waitFor();
  await noOverflow('payment history');

  await page.locator('.notif-bell').click();
  const panel = page.locator('.notif-panel');
  await panel.waitFor();
  const box = await panel.boundingBox();
  assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= 1024 && box.y + box.height <= 640, `the notification centre leaves the window: ${JSON.stringify(box)}`);
  await page.locator('.notif-bell').click();
  await panel.waitFor({ state: 'detached' });

  await page.keyboard.press('F2');
  await page.locator('[data-screen="pickup"] .pickup-row').first().waitFor();
  await noOverflow('pickup');
  await page.locator('.account-btn').click();
  await page.locator('.account-card').first().waitFor();
  await noOverflow('account');
}

/** Opens a dialog with `opener`, checks that it covers the window and keeps the focus through Tab and Shift+Tab. */
async function checkDialog(opener, what) {
  const { page } = stack;
  await opener.click();
  await page.locator('.ui-modal [role="dialog"]').waitFor();
  const cover = await page.evaluate(dialogCover);
  assert.deepEqual(cover.box, { left: 0, top: 0, right: cover.window.width, bottom: cover.window.height }, `${what}: the layer is not the window`);
  assert.ok(cover.covered, `${what}: something beside the dialog can still be clicked`);
  assert.ok(cover.focusInside, `${what}: the focus stayed on ${cover.focus}`);
  for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    const now = await page.evaluate(dialogCover);
    assert.ok(now.focusInside, `${what}: ${key} moved the focus out to ${now.focus}`);
  }
}

async function closedWithFocusOn(opener, what) {
  await stack.page.locator('.ui-modal').waitFor({ state: 'detached' });
  assert.ok(await opener.evaluate((el) => document.activeElement === el), `${what}: the focus did not come back`);
}

async function dialogs() {
  const { page } = stack;

  const qr = page.getByRole('button', { name: 'QR', exact: true });
  await checkDialog(qr, 'QR dialog');
  await page.keyboard.press('Escape');
  await closedWithFocusOn(qr, 'QR dialog');

  await page.locator('.sidebar__nav a').nth(4).click();
  const entry = page.locator('.review-entry').first();
  await checkDialog(entry, 'receipt review');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.ui-modal').count(), 1, 'Escape closed the receipt review');
  await page.locator('.receipt-dialog__bar button').click();
  await closedWithFocusOn(entry, 'receipt review');

  await page.locator('.sidebar__nav a').nth(8).click();
  const trigger = page.locator('.map-trigger');
  await checkDialog(trigger, 'map picker');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.ui-modal').count(), 1, 'Escape closed the map picker');
  await page.locator('.shop-map-close').click();
  await closedWithFocusOn(trigger, 'map picker');

  // The order panel, and with it the preview, is there from 1280 px of width.
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.locator('.sidebar__nav a').nth(0).click();
  const preview = page.locator('.order-panel__preview').first();
  await preview.waitFor();
  // Four statistic cards share the row with the order panel from here on.
  await noOverflow('home beside the order panel');
  await checkDialog(preview, 'document preview');
  // Keys pressed inside the document's own viewer stay in its frame.
  await page.locator('.doc-preview__close').focus();
  await page.keyboard.press('Escape');
  await closedWithFocusOn(preview, 'document preview');
  assert.deepEqual(stack.errors, []);
}

for (const language of ['ar', 'en']) {
  test(`at 1024 by 640 every screen fits its cards and dialogs hold the window (${language})`, async () => {
    await openScreens(language);
    await dialogs();
    await stack.page.locator('.account-btn').click();
    await stack.page.locator('.ui-btn--danger').click();
    await stack.page.locator('input[autocomplete="organization"]').waitFor();
  });
}
