// A new computer pairs with the shop in two steps using the development code,
// lands on the shell, and comes back to pairing when the session logs out.
// Screenshots of both screens in both languages go to the temporary folder.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startStack } from './harness.js';

const TEXTS = {
  ar: { slug: 'مثال: al-noor', password: 'من إعداد المكتبة على الموقع', send: 'إرسال رمز التأكيد', confirm: 'تأكيد ودخول', dev: 'وضع تجريبي — الرمز:', account: 'معلومات المكتبة', logout: 'خروج', online: 'متصل' },
  en: { slug: 'e.g., al-noor', password: 'From store settings on website', send: 'Send Confirmation Code', confirm: 'Confirm & Sign In', dev: 'Dev mode — Code:', account: 'Store Information', logout: 'Logout', online: 'Online' },
};

let stack;
before(async () => {
  stack = await startStack();
});
after(async () => {
  await stack?.close();
});

const shot = (name) => stack.page.screenshot({ path: join(tmpdir(), `kalvo-${name}.png`) });

async function pairAndLogOut(language) {
  const { page, dev } = stack;
  const x = TEXTS[language];
  const info = await dev.info();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript((l) => localStorage.setItem('nadr_language', l), language);
  await page.goto(stack.site.url);
  await page.getByPlaceholder(x.slug).waitFor();
  assert.equal(await page.locator('html').getAttribute('dir'), language === 'ar' ? 'rtl' : 'ltr');
  await shot(`pairing-${language}`);

  const since = (await dev.journal()).seq;
  await page.getByPlaceholder(x.slug).fill(`  ${info.store_slug.toUpperCase()} `);
  await page.getByPlaceholder(x.password).fill(info.device_password);
  await page.getByRole('button', { name: x.send }).click();
  const start = await dev.waitFor('requests', { path: '/api/v1/devices/pair/start' }, { since });
  assert.equal(start.json.store_slug, info.store_slug);
  assert.equal(start.json.device_password, info.device_password);

  const notice = page.getByText(x.dev);
  await notice.waitFor();
  const code = (await notice.textContent()).replace(x.dev, '').trim();
  assert.match(code, /^\d{4,6}$/);
  assert.equal(await page.getByPlaceholder('000000').inputValue(), code);
  await page.getByRole('button', { name: x.confirm }).click();

  const confirm = await dev.waitFor('requests', { path: '/api/v1/devices/pair/confirm' }, { since });
  assert.equal(confirm.json.code, code);
  await page.locator('.sidebar').waitFor();
  await page.getByRole('status', { name: new RegExp(`^${x.online}`) }).waitFor();
  await page.waitForTimeout(400);
  await shot(`shell-${language}`);
  if (language === 'ar') {
    // no host asks for the mark guard here: the page holds the dictionary's bytes
    const welcome = await page.locator('.ui-page-header__description').textContent();
    assert.ok(welcome.startsWith('مرحباً بك في '), JSON.stringify(welcome));
  }

  await page.getByRole('button', { name: x.account }).click();
  await page.getByRole('button', { name: x.logout }).click();
  await page.getByPlaceholder(x.slug).waitFor();
  assert.equal(await page.locator('.sidebar').count(), 0);
  assert.deepEqual(stack.errors, []);
}

test('pairs in two steps, lands on the shell and returns to pairing on logout (Arabic)', () => pairAndLogOut('ar'));
test('the same in English, left to right', () => pairAndLogOut('en'));
