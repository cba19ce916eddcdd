// Self-update in the real program against the stand-in's update manifest: the
// prompt after pairing, the installer run once after its signature verified
// (the test installer writes its arguments into a marker file), the restart,
// and nothing run when the installer was tampered with or signed by another key.
// e2e: takes long (started first by tests/e2e/run_files.mjs)
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, test } from 'node:test';
import { click, pairThroughScreen, startRoad } from './print_road_support.js';
import { displayOf } from './services_support.js';

let road;
afterEach(async () => {
  if (road) await road.close();
  road = null;
});
after(async () => {
  if (road) await road.close();
});

const DIALOG = '[role=dialog][aria-labelledby="update-dialog-title"]';
const dialogOpen = (app) => app.execute(`return !!document.querySelector('${DIALOG}')`);
const downloads = (app) => {
  try {
    return readdirSync(join(app.dataDir, 'updates')).filter((name) => name.startsWith('update-'));
  } catch {
    return [];
  }
};
const stackOf = (pid) => readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').find((line) => line.endsWith('[stack]'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function startWithRelease(options) {
  road = await startRoad();
  const marker = join(road.work, 'installer-ran');
  await road.dev.setUpdate({ version: '0.3.0', installerSize: 2_000_000, marker, ...options });
  await pairThroughScreen(road);
  return marker;
}

test('a newer release is offered after pairing, installed once after verification, and the program restarts', async () => {
  const marker = await startWithRelease({});
  const { app, dev } = road;
  await app.waitFor(`return !!document.querySelector('${DIALOG}')`, 30_000);
  const text = await app.execute(`return document.querySelector('${DIALOG}').textContent`);
  assert.match(text, /يتوفر تحديث/);
  assert.match(text, /يتوفر الإصدار v0\.3\.0\. هل تريد التحديث الآن؟/);
  writeFileSync(join(tmpdir(), 'kalvo-update-dialog-ar.png'), await app.screenshot());

  // The installer answers late, so that the progress line can be seen.
  await dev.fail({ op: 'updateInstaller', delayMs: 2000, times: 1 });
  const before = displayOf(app.home);
  const stack = stackOf(before.pid);
  await click(app, `${DIALOG} button`, 'تحديث الآن');
  await app.waitFor(`return document.querySelector('.update-dialog__progress')?.textContent.startsWith('جاري التحميل…')`, 10_000);
  assert.equal(await app.execute(`return [...document.querySelectorAll('${DIALOG} button')].every((b) => b.disabled)`), true);

  const deadline = Date.now() + 60_000;
  while (stackOf(before.pid) === stack && Date.now() < deadline) await sleep(100);
  assert.notEqual(stackOf(before.pid), stack, 'the program restarted in place');
  assert.equal(readFileSync(marker, 'utf8'), '/P\n', 'the installer ran once, in passive mode');
  assert.deepEqual(downloads(app), [], 'the installer does not stay behind');
  const fetched = await dev.requests((r) => r.path === '/downloads/Kalvo_0.3.0_x64-setup.exe');
  assert.equal(fetched.length, 1);
});

test('a tampered installer, a signature by another key or an installer past the size limit is never run and does not stay on disk', async () => {
  const marker = await startWithRelease({ tampered: true });
  const { app, dev } = road;
  await app.waitFor(`return !!document.querySelector('${DIALOG}')`, 30_000);
  await click(app, `${DIALOG} button`, 'تحديث الآن');
  await app.waitFor(`return !document.querySelector('${DIALOG}')`, 30_000);
  await dev.waitFor('requests', { path: '/downloads/Kalvo_0.3.0_x64-setup.exe' });
  assert.equal(existsSync(marker), false);
  assert.deepEqual(downloads(app), []);

  await dev.setUpdate({ tampered: false, otherKey: true });
  const found = await app.invoke('plugin:updater|check');
  assert.equal(found.ok, true, found.error);
  const install = await app.invoke('plugin:updater|download_and_install', { rid: found.value.rid });
  assert.equal(install.ok, false);
  assert.match(install.error, /signature could not be verified: the signature was made with another key/);
  assert.equal(existsSync(marker), false);
  assert.deepEqual(downloads(app), []);

  // Installers past the size limit: an announced 1 GiB is refused before it is stored, an endless body is stopped.
  for (const large of [{ size: 2 ** 30, announced: true }, { endless: true }]) {
    await dev.setUpdate({ otherKey: false, largeInstaller: large });
    const offered = await app.invoke('plugin:updater|check');
    assert.equal(offered.ok, true, offered.error);
    // Started and polled: 512 MiB may outlast the driver's script time-out on a loaded machine.
    await app.execute(`window.__large = null;
      window.__KALVO__.invoke('plugin:updater|download_and_install', { rid: arguments[0] })
        .then(() => { window.__large = { ok: true }; }, (e) => { window.__large = { ok: false, error: String(e) }; });`, [offered.value.rid]);
    await app.waitFor('return window.__large !== null', 180_000);
    const refused = await app.execute('return window.__large');
    assert.deepEqual(refused, { ok: false, error: 'The update is larger than the largest installer accepted (536870912 bytes)' });
    assert.equal(existsSync(marker), false);
    assert.deepEqual(downloads(app), []);
  }
});

test('the same version offers nothing and the settings button says so; unreadable manifests and a 404 fail the check with their texts, an unreachable server with the network text', async () => {
  road = await startRoad();
  const { app, dev } = road;
  await pairThroughScreen(road);
  await dev.waitFor('requests', { path: '/downloads/latest.json' }, { timeoutMs: 30_000 });
  // The silent check has answered once the program asks again and gets the same.
  assert.deepEqual(await app.invoke('plugin:updater|check'), { ok: true, value: null });
  assert.equal(await dialogOpen(app), false);

  await click(app, '.sidebar .nav-item', 'الإعدادات');
  const since = (await dev.journal()).seq;
  await app.watchToasts();
  await click(app, '.settings-page .ui-page-header__actions button', 'تحديث');
  await app.waitForToast('success', 'title', 'You are on the latest version.', { timeoutMs: 30_000 });
  await app.waitFor(`return !document.querySelector('.settings-page .ui-page-header__actions button').disabled`);
  assert.equal(await dialogOpen(app), false);
  const asked = (await dev.journal(since)).requests.filter((r) => r.path === '/downloads/latest.json');
  assert.equal(asked.length, 1, 'the button asked the update server once');

  const cases = [
    [{ version: '0.3.0', pub_date: 'yesterday' }, 'invalid value for `pub_date`: yesterday'],
    [{ status: 404 }, 'Could not fetch a valid release JSON from the remote'],
    [{ status: 200, rawBody: 'not json' }, 'Could not fetch a valid release JSON from the remote'],
  ];
  for (const [options, error] of cases) {
    await dev.setUpdate({ reset: true, ...options });
    assert.deepEqual(await app.invoke('plugin:updater|check'), { ok: false, error }, JSON.stringify(options));
  }

  // An update server that is down or failing is not "the latest version".
  await dev.setUpdate({ reset: true });
  const manifest = (await dev.update()).manifest_url;
  await dev.fail({ op: 'updateManifest', drop: true, times: 1 });
  const dropped = await app.invoke('plugin:updater|check');
  assert.equal(dropped.ok, false);
  assert.ok(dropped.error.startsWith(`error sending request for url (${manifest}): `), dropped.error);
  await dev.fail({ op: 'updateManifest', status: 503, times: 1 });
  await click(app, '.settings-page .ui-page-header__actions button', 'تحديث');
  await app.waitFor(`return [...document.querySelectorAll('.toast-card--danger .toast-card__title')].some((e) => e.textContent.replaceAll('\u200c', '') === 'تعذر التحقق من التحديثات. تحقق من الاتصال بالإنترنت وحاول مجدداً.')`, 30_000);
});
