// Pairing inside the desktop program: a new computer pairs in two steps with
// the development code, lands on the shell, is still paired after the program
// restarts (the token lives in the Secret Service, kept in the test's HOME),
// and is back on the pairing screen after logging out, across a restart too.
// e2e: takes long (started first by tests/e2e/run_files.mjs)
import assert from 'node:assert/strict';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { startBackend } from '../browser/harness.js';
import { programPath, startHost } from './harness.js';
import { KEYRING_WRAPPER } from './print_road_support.js';

const TOKEN_KEY = 'nadr.deviceToken';
const SLUG_FIELD = 'input[placeholder="مثال: al-noor"]';

// The same keyring started without its password, so its collection stays
// locked; the session bus can start the system's prompter on the display, as
// on a desktop. The first run creates the keyring with one item in it.
const LOCKED_WRAPPER = `#!/bin/sh
wait_for_keyring() {
  i=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \\
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    i=$((i + 1)); [ "$i" -gt 300 ] && break; sleep 0.1
  done
}
if [ ! -e "$XDG_DATA_HOME/keyrings/login.keyring" ]; then
  printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  wait_for_keyring
  printf seed | secret-tool store --label=seed kalvo-test seed
  kill "$keyring"; wait "$keyring"
fi
gnome-keyring-daemon --foreground --components=secrets >/dev/null 2>&1 &
keyring=$!
wait_for_keyring
"$KALVO_PROGRAM" "$@"
status=$?
kill "$keyring" 2>/dev/null
exit "$status"
`;

// A login keyring whose password was taken off (as with automatic log-in):
// at every start of the daemon it reports itself locked until it is first
// asked to unlock, which needs no prompt.
const PASSWORDLESS_WRAPPER = LOCKED_WRAPPER.replace(
  '  kill "$keyring"; wait "$keyring"',
  `  "${fileURLToPath(new URL('../../support/keyring_without_password.py', import.meta.url))}" pw
  kill "$keyring"; wait "$keyring"`);

let dev;
let app;
let home;
let wrapper;

before(async () => {
  dev = await startBackend();
  home = mkdtempSync(join(tmpdir(), 'kalvo-e2e-pairing-'));
  wrapper = join(mkdtempSync(join(tmpdir(), 'kalvo-e2e-wrapper-')), 'kalvo-with-keyring');
  writeFileSync(wrapper, KEYRING_WRAPPER);
  chmodSync(wrapper, 0o755);
  writeFileSync(join(wrapper, '..', 'kalvo-with-locked-keyring'), LOCKED_WRAPPER);
  chmodSync(join(wrapper, '..', 'kalvo-with-locked-keyring'), 0o755);
  writeFileSync(join(wrapper, '..', 'kalvo-with-passwordless-keyring'), PASSWORDLESS_WRAPPER);
  chmodSync(join(wrapper, '..', 'kalvo-with-passwordless-keyring'), 0o755);
});

after(async () => {
  if (app) await app.stop();
  if (dev) await dev.close();
  if (home) rmSync(home, { recursive: true, force: true });
  if (wrapper) rmSync(join(wrapper, '..'), { recursive: true, force: true });
});

async function launch(options = { home, program: wrapper }) {
  if (app) await app.stop();
  app = await startHost({ backend: dev, ...options, env: { KALVO_PROGRAM: programPath() } });
  return app;
}

const fill = (selector, value) => app.execute(`
  const el = document.querySelector(arguments[0]);
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, arguments[1]);
  el.dispatchEvent(new Event('input', { bubbles: true }));`, [selector, value]);
const press = (label) => app.execute(`
  const button = [...document.querySelectorAll('button')]
    .find((b) => b.textContent.trim() === arguments[0] || b.getAttribute('aria-label') === arguments[0]);
  button.click();`, [label]);
const storedToken = async () => {
  const answer = await app.invoke('plugin:token-store|get', { key: TOKEN_KEY });
  assert.equal(answer.ok, true, answer.error);
  return answer.value;
};
const onPairing = () => app.waitFor(`return !!document.querySelector('${SLUG_FIELD}')`, 30_000);
const onShell = () => app.waitFor('return !!document.querySelector(".sidebar")', 30_000);

// Pairs with the development code shown on the screen; gives the code.
async function pair() {
  const info = await dev.info();
  await fill(SLUG_FIELD, info.store_slug);
  await fill('input[type=password]', info.device_password);
  await press('إرسال رمز التأكيد');
  await app.waitFor('const el = document.querySelector(\'input[placeholder="000000"]\'); return !!(el && el.value)');
  const code = await app.execute('return document.querySelector(\'input[placeholder="000000"]\').value');
  await press('تأكيد ودخول');
  return code;
}

test('a new computer pairs in two steps and lands on the shell', async () => {
  await launch();
  await onPairing();
  const code = await pair();
  await onShell();

  const confirm = await dev.waitFor('requests', { path: '/api/v1/devices/pair/confirm' });
  assert.equal(confirm.json.code, code);
  const stored = await storedToken();
  assert.equal(stored.persistent, true, 'the token went to the Secret Service, not to memory');
  assert.equal(typeof stored.value, 'string');
  writeFileSync(join(tmpdir(), 'kalvo-host-shell-ar.png'), await app.screenshot());
});

test('a restart keeps the pairing through the protected store', async () => {
  const before = await storedToken();
  // Marked before the start: the page may ask for its shop while the harness
  // still waits for it to load.
  const since = (await dev.journal()).seq;
  await launch();
  await onShell();
  const me = await dev.waitFor('requests', (r) => r.path === '/api/v1/shop/me' && r.status === 200, { since, timeoutMs: 20_000 });
  assert.equal(me.headers['x-device-token'], before.value);
  assert.equal((await dev.requests((r) => r.seq > since && r.path.startsWith('/api/v1/devices/pair'))).length, 0);
  assert.equal(await app.execute(`return !!document.querySelector('${SLUG_FIELD}')`), false);
});

test('logging out returns to pairing, forgets the token, and stays so after a restart', async () => {
  await press('معلومات المكتبة');
  await app.waitFor('return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "خروج")');
  await press('خروج');
  await onPairing();
  assert.equal((await storedToken()).value, null);
  await launch();
  await onPairing();
  assert.equal(await app.execute('return !!document.querySelector(".sidebar")'), false);
});

test('with the keyring locked the operator is told, and pairing completes once, for this run', async () => {
  const lockedHome = mkdtempSync(join(tmpdir(), 'kalvo-e2e-locked-'));
  try {
    const since = (await dev.journal()).seq;
    await launch({ home: lockedHome, program: join(wrapper, '..', 'kalvo-with-locked-keyring') });
    await onPairing();
    await app.waitFor('return document.body.innerText.includes("تعذر الوصول إلى مخزن النظام الآمن")');
    await pair();
    await onShell();
    const confirms = await dev.requests((r) => r.seq > since && r.path === '/api/v1/devices/pair/confirm');
    assert.equal(confirms.length, 1, 'one device registered');
    const stored = await storedToken();
    assert.equal(stored.persistent, false, 'kept in memory only');
    assert.equal(typeof stored.value, 'string');
  } finally {
    if (app) await app.stop();
    app = null;
    rmSync(lockedHome, { recursive: true, force: true });
  }
});

test('with a keyring without a password the pairing is stored and survives a restart, with no notice', async () => {
  const passwordlessHome = mkdtempSync(join(tmpdir(), 'kalvo-e2e-passwordless-'));
  const options = { home: passwordlessHome, program: join(wrapper, '..', 'kalvo-with-passwordless-keyring') };
  try {
    await launch(options);
    await onPairing();
    await pair();
    await onShell();
    const stored = await storedToken();
    assert.equal(stored.persistent, true, 'the token went to the keyring');
    const since = (await dev.journal()).seq;
    await launch(options);
    await onShell();
    const me = await dev.waitFor('requests', (r) => r.path === '/api/v1/shop/me' && r.status === 200, { since, timeoutMs: 20_000 });
    assert.equal(me.headers['x-device-token'], stored.value);
    assert.equal(await app.execute('return document.body.innerText.includes("تعذر الوصول إلى مخزن النظام الآمن")'), false);
  } finally {
    if (app) await app.stop();
    app = null;
    rmSync(passwordlessHome, { recursive: true, force: true });
  }
});
