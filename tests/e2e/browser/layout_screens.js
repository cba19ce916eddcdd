// Every screen at the window's minimum size, 1024 by 640, in both languages,
// with a busy counter's data and long Arabic names: nothing sticks out of its
// card, the document never scrolls, every sidebar entry and the pairing
// screen's legal links can be reached, and an open dialog covers the whole
// window and holds the keyboard focus until it gives it back. Below 1280 px
// the order panel opens as a dialog; a burst of new orders while it (and the
// preview over it) is open covers none of its controls; texts of their own
// direction read in it (the masked phone, file names, tables, the report).
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startStack } from './harness.js';
import { setTimeout as sleep } from 'node:timers/promises';
import { cardOverflows, characterLefts, dialogCover, documentOverflow, toastsOverDialog, uncovered } from './layout_probe.js';

const LONG_NAME = 'عبدالرحمن بن سالم بن محمد الحارثي البوسعيدي';
const LONG_FILE = 'ملف المحاضرة الأولى النسخة النهائية المعتمدة.pdf';

const TEXTS = {
  ar: { terms: 'الشروط والترخيص', privacy: 'سياسة الخصوصية', history: 'سجل المدفوعات', close: 'إغلاق', exportPdf: 'تصدير PDF' },
  en: { terms: 'Terms & license', privacy: 'Privacy policy', history: 'Payment History', close: 'Close', exportPdf: 'Export PDF' },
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

// Screenshots of what the checks saw, for a person to look at.
const SHOTS = process.env.KALVO_SHOTS_DIR || tmpdir();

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
  await phoneReadsLeftToRight();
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

/** The masked phone of the code step ("+968 •••• 33") on one line, its plus at the left and its last digits at the right. */
async function phoneReadsLeftToRight() {
  const glyphs = await stack.page.evaluate(characterLefts, ['.pairing__hint', '+3•']);
  const plus = glyphs.find((g) => g.ch === '+');
  const last = glyphs.at(-1);
  assert.ok(plus && last.ch === '3' && plus.left < last.left, `the masked phone reads backwards: ${JSON.stringify(glyphs)}`);
  assert.equal(new Set(glyphs.map((g) => g.top)).size, 1, `the masked phone breaks across lines: ${JSON.stringify(glyphs)}`);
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

/** Samples, for a while, that no toast covers a control of the open dialog; gives how many cards were seen. */
async function toastsStayClear(what, forMs = 2_000) {
  const until = Date.now() + forMs;
  let most = 0;
  do {
    const seen = await stack.page.evaluate(toastsOverDialog);
    assert.ok(seen.dialog, `${what}: the dialog is gone`);
    assert.deepEqual(seen.covered, [], `${what}: toasts cover the dialog's controls`);
    most = Math.max(most, seen.cards);
    await sleep(150);
  } while (Date.now() < until);
  return most;
}

async function burstOfOrders() {
  const { dev } = stack;
  await dev.bulkOrders({ count: 240 });
  // the channel's announcement makes the watcher poll at once, which finds all of them
  await dev.injectOrder({ customer_name: 'عميل الدفعة' });
}

// Below 1280 px the dashboard's order opens in a dialog with the panel's
// actions; 240 new orders arriving meanwhile leave its controls, and those of
// the preview opened from it, uncovered.
async function orderDialog(language) {
  const { page } = stack;
  const x = TEXTS[language];
  await page.setViewportSize({ width: 1024, height: 640 });
  await page.locator('.sidebar__nav a').nth(0).click();
  const row = page.locator('.dashboard__table tbody tr', { hasText: `${LONG_NAME} 1` });
  await row.waitFor();
  assert.equal(await page.locator('.dashboard__side').count(), 0, 'the side column is there below 1280 px');
  await checkDialog(row, 'order dialog');
  const dialog = page.locator('.order-dialog [role="dialog"]');
  assert.ok(await dialog.locator('.order-panel__action').isVisible(), 'the order dialog has no action button');
  await noOverflow('order dialog');
  await page.keyboard.press('Escape');
  await closedWithFocusOn(row, 'order dialog');

  await row.click();
  await dialog.waitFor();
  await burstOfOrders();
  await page.locator('.toast-card').first().waitFor({ state: 'attached', timeout: 25_000 });
  assert.ok(await toastsStayClear('order dialog during a burst') > 0, 'no toast came');
  await page.screenshot({ path: join(SHOTS, `order-dialog-burst-${language}.png`) });

  const preview = dialog.locator('.order-panel__preview').first();
  await preview.click();
  await page.locator('.doc-preview [role="dialog"]').waitFor();
  await toastsStayClear('preview over the order dialog');
  await page.screenshot({ path: join(SHOTS, `preview-burst-${language}.png`) });
  // Escape closes the preview alone
  await page.keyboard.press('Escape');
  await page.locator('.doc-preview').waitFor({ state: 'detached' });
  await sleep(300);
  assert.ok(await dialog.isVisible(), 'Escape in the preview closed the order dialog too');
  await preview.click();
  await page.locator('.doc-preview [role="dialog"]').waitFor();
  // a real click, on a control no toast covers: a toast over it fails at
  // once, and a slow machine only makes the click late
  await toastsStayClear('the preview before its close button is clicked', 0);
  await page.locator('.doc-preview__footer button', { hasText: x.close }).click();
  await page.locator('.doc-preview').waitFor({ state: 'detached' });
  await toastsStayClear('order dialog after the preview', 500);
  await dialog.getByRole('button', { name: x.close, exact: true }).click();
  await closedWithFocusOn(row, 'order dialog');
}

// From 1280 px the panel is the side column again; after a burst its action
// button is uncovered within 30 s.
async function panelAfterBurst(language) {
  const { page } = stack;
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.locator('.dashboard__side .order-panel__action').waitFor();
  const started = Date.now();
  await burstOfOrders();
  await page.locator('.toast-card').first().waitFor({ state: 'attached', timeout: 25_000 });
  await page.screenshot({ path: join(SHOTS, `dashboard-burst-1920-${language}.png`) });
  while (!(await page.evaluate(uncovered, '.dashboard__side .order-panel__action'))) {
    assert.ok(Date.now() - started < 30_000, 'the order panel\'s action is still covered 30 s after the burst');
    await sleep(250);
  }
}

// English texts of their own direction: an Arabic file name ends with its
// extension at the right, table text starts at the left, and the printed
// report's subtitle keeps the store's name and the time apart.
async function englishDirections() {
  const { page } = stack;
  await page.setViewportSize({ width: 1024, height: 640 });
  await page.locator('.sidebar__nav a').nth(2).click();
  const name = page.locator('.queue-card .ui-file-name', { hasText: LONG_FILE.slice(0, 10) }).first();
  await name.waitFor();
  const [stem, ext] = await Promise.all(['.ui-file-name__stem', '.ui-file-name__ext'].map((part) => name.locator(part).boundingBox()));
  assert.ok(ext.x >= stem.x + stem.width - 1, `the extension is not at the name's right end: ${JSON.stringify({ stem, ext })}`);

  for (const [entry, screen] of [[1, 'orders'], [7, 'reports']]) {
    await page.locator('.sidebar__nav a').nth(entry).click();
    const cell = page.locator(`[data-screen="${screen}"] tbody tr td`).nth(1);
    await cell.waitFor();
    const align = await cell.evaluate((el) => getComputedStyle(el).textAlign);
    assert.ok(align === 'start' || align === 'left', `${screen}: English cells are aligned ${align}`);
  }
  // an Arabic name keeps its own direction but starts at its column's left edge
  for (const [entry, screen] of [[1, 'orders'], [7, 'reports']]) {
    await page.locator('.sidebar__nav a').nth(entry).click();
    const arabicName = page.locator(`[data-screen="${screen}"] tbody [dir="auto"]`, { hasText: 'عميل الدفعة' }).first();
    await arabicName.waitFor();
    const gap = await arabicName.evaluate((el) => {
      const cell = el.closest('td');
      const range = document.createRange();
      range.selectNodeContents(el);
      return Math.round(range.getBoundingClientRect().left - cell.getBoundingClientRect().left - parseFloat(getComputedStyle(cell).paddingLeft));
    });
    assert.ok(gap <= 2, `${screen}: an Arabic name in an English table stands ${gap}px from its column's start`);
  }

  await page.locator('.sidebar__nav a').nth(7).click();
  await page.locator('[data-screen="reports"] tbody tr').first().waitFor();
  const opened = page.context().waitForEvent('page');
  await page.getByRole('button', { name: TEXTS.en.exportPdf }).click();
  const report = await opened;
  await report.waitForLoadState('domcontentloaded');
  const parts = await report.locator('.meta bdi').evaluateAll((els) => els.map((el) => {
    const r = el.getBoundingClientRect();
    return { text: el.textContent, left: r.left, right: r.right };
  }));
  assert.equal(parts.length, 2, 'the report subtitle has no store and time runs');
  assert.ok(parts[0].right <= parts[1].left, `the report's store name and time overlap: ${JSON.stringify(parts)}`);
  await report.close();
}

// One language's test: each runs in a file of its own (layout_arabic.test.js,
// layout_english.test.js), so that the two run side by side, each with its stack.
export function layoutTest(language) {
  test(`at 1024 by 640 every screen fits its cards and dialogs hold the window (${language})`, async () => {
    await openScreens(language);
    await dialogs();
    await orderDialog(language);
    await panelAfterBurst(language);
    if (language === 'en') await englishDirections();
    await stack.page.locator('.account-btn').click();
    await stack.page.locator('.ui-btn--danger').click();
    await stack.page.locator('input[autocomplete="organization"]').waitFor();
  });
}
