// The token store and desktop notifications of the real program, through the
// page's bridge, with the session bus's services standing in by activation
// files in the program's private data folder.
// e2e: takes long (started first by tests/e2e/run_files.mjs)
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repoRoot, startHost } from './harness.js';

const homes = [];
after(() => {
  for (const home of homes) rmSync(home, { recursive: true, force: true });
});

/** A fresh HOME whose session bus starts `name` with `exec` on demand. */
function homeWithBusService(name, exec) {
  const home = mkdtempSync(join(tmpdir(), 'kalvo-desktop-e2e-'));
  homes.push(home);
  const services = join(home, '.local/share/dbus-1/services');
  mkdirSync(services, { recursive: true });
  writeFileSync(join(services, `${name}.service`), `[D-BUS Service]\nName=${name}\nExec=${exec}\n`);
  return home;
}

function filesUnder(folder) {
  return readdirSync(folder, { recursive: true })
    .map((name) => join(folder, name))
    .filter((path) => statSync(path).isFile());
}

const TOKEN = 'device-token-7f3a9c';
const keyring = '/bin/sh -c "printf pw | exec /usr/bin/gnome-keyring-daemon --foreground --unlock --components=secrets"';

test('with a Secret Service the token is stored protected and survives a restart', async () => {
  const home = homeWithBusService('org.freedesktop.secrets', keyring);
  let app = await startHost({ home });
  try {
    assert.deepEqual(await app.invoke('plugin:token-store|set', { key: 'nadr.deviceToken', value: TOKEN }), {
      ok: true,
      value: { persistent: true },
    });
    await app.stop();
    app = await startHost({ home });
    assert.deepEqual(await app.invoke('plugin:token-store|get', { key: 'nadr.deviceToken' }), {
      ok: true,
      value: { value: TOKEN, persistent: true },
    });
    for (const path of filesUnder(home)) assert.ok(!readFileSync(path).includes(TOKEN), `${path} holds the token in the clear`);
    assert.deepEqual(await app.invoke('plugin:token-store|delete', { key: 'nadr.deviceToken' }), { ok: true, value: { persistent: true } });
    assert.deepEqual((await app.invoke('plugin:token-store|get', { key: 'nadr.deviceToken' })).value, { value: null, persistent: true });
  } finally {
    await app.stop();
  }
});

test('without a Secret Service the token lives in memory only and the page is told so', async () => {
  const home = homeWithBusService('org.freedesktop.secrets', '/bin/false');
  let app = await startHost({ home });
  try {
    assert.deepEqual((await app.invoke('plugin:token-store|set', { key: 'nadr.deviceToken', value: TOKEN })).value, {
      persistent: false,
    });
    assert.deepEqual((await app.invoke('plugin:token-store|get', { key: 'nadr.deviceToken' })).value, {
      value: TOKEN,
      persistent: false,
    });
    for (const path of filesUnder(home)) assert.ok(!readFileSync(path).includes(TOKEN), `${path} holds the token`);
    await app.stop();
    app = await startHost({ home });
    assert.deepEqual((await app.invoke('plugin:token-store|get', { key: 'nadr.deviceToken' })).value, {
      value: null,
      persistent: false,
    });
  } finally {
    await app.stop();
  }
});

test('notifications reach the notification server as plain text once permission is asked for', async () => {
  const out = join(tmpdir(), `kalvo-notified-${process.pid}.jsonl`);
  rmSync(out, { force: true });
  const standin = join(repoRoot, 'tests/host_services/fixtures/notification_standin.py');
  const home = homeWithBusService('org.freedesktop.Notifications', `/usr/bin/python3 ${standin} ${out}`);
  const app = await startHost({ home });
  try {
    // The page's toast provider asks for permission once as it starts (the
    // service starts as not granted, which the native tests check), so the
    // answer turns to granted without this test asking.
    const until = Date.now() + 20_000;
    while (!(await app.invoke('plugin:notification|is_permission_granted', {})).value) {
      assert.ok(Date.now() < until, 'the page never asked for permission');
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.deepEqual(await app.invoke('plugin:notification|request_permission', {}), { ok: true, value: 'granted' });
    assert.deepEqual(await app.invoke('plugin:notification|is_permission_granted', {}), { ok: true, value: true });
    const sent = await app.invoke('plugin:notification|notify', { options: { title: 'طلب جديد #12', body: '<b>3</b> pages & 1 cover' } });
    assert.deepEqual(sent, { ok: true, value: null });
    assert.ok(existsSync(out));
    const [seen] = readFileSync(out, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(seen, { app: 'Kalvo', summary: 'طلب جديد #12', body: '&lt;b&gt;3&lt;/b&gt; pages &amp; 1 cover' });
  } finally {
    await app.stop();
    rmSync(out, { force: true });
  }
});
