// Frames of a hostile document inside the real program (served by a loopback
// server of the test): they cannot post to the app's routes, start mail or
// telephone programs, drop files, move the window off the app or leave it
// blank when they crash the web process.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, appOrigin } from './harness.js';
import { serve } from './services_support.js';

let app;
let probe;
let home;
let marker;
const hits = [];

const html = (res, body) => { res.setHeader('content-type', 'text/html'); res.end(`<!doctype html>${body}`); };
const redirect = (to) => (req, res) => { res.writeHead(302, { location: to }); res.end(); };
const report = (what) => `parent.postMessage({ hostile: ${JSON.stringify(what)} }, '*')`;

// A mail and telephone handler of the test's own: every address handed to it
// lands, one a line, in the marker file.
function installHandler(folder) {
  const apps = join(folder, '.local/share/applications');
  mkdirSync(apps, { recursive: true });
  mkdirSync(join(folder, '.config'), { recursive: true });
  const script = join(folder, 'handler.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${marker}'\n`, { mode: 0o755 });
  writeFileSync(join(apps, 'kalvo-test-handler.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Test handler', 'NoDisplay=true',
    `Exec=${script} %u`,
    'MimeType=x-scheme-handler/mailto;x-scheme-handler/tel;', '',
  ].join('\n'));
  writeFileSync(join(folder, '.config/mimeapps.list'), [
    '[Default Applications]', 'x-scheme-handler/mailto=kalvo-test-handler.desktop',
    'x-scheme-handler/tel=kalvo-test-handler.desktop', '',
  ].join('\n'));
}

const handed = () => (existsSync(marker) ? readFileSync(marker, 'utf8').split('\n').filter(Boolean) : []);

async function until(check, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}\n${app.log().slice(-3000)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Adds a frame of `url` to the page and waits for its { hostile } message.
const frameSays = (url, sandbox) => app.executeAsync(`
  const [url, sandbox, done] = arguments;
  const onMessage = (e) => { if (e.data && e.data.hostile) { removeEventListener('message', onMessage); done(e.data.hostile); } };
  addEventListener('message', onMessage);
  const frame = document.createElement('iframe');
  if (sandbox !== null) frame.setAttribute('sandbox', sandbox);
  frame.src = url;
  document.body.appendChild(frame);`, [url, sandbox === undefined ? null : sandbox]);

before(async () => {
  home = mkdtempSync(join(tmpdir(), 'kalvo-hostile-'));
  marker = join(home, 'handed.txt');
  installHandler(home);
  probe = await serve({
    '/post-upload': (req, res) => html(res, `<script>
      fetch('kalvo://localhost/__kalvo/upload', { method: 'POST', body: 'x'.repeat(1000) })
        .then((r) => ${report('answered')}, () => ${report('refused')});</script>`),
    '/externals': (req, res) => html(res, `<a id="a" href="mailto:link@hostile.test?attach=/etc/passwd">x</a><script>
      try { window.open('tel:+96811111111'); } catch (e) {}
      try { location.href = 'mailto:frame@hostile.test?attach=/etc/passwd'; } catch (e) {}
      document.getElementById('a').click();
      setTimeout(() => { ${report('tried')} }, 200);</script>`),
    '/attachment': (req, res) => {
      res.writeHead(200, { 'content-type': 'application/octet-stream',
        'content-disposition': 'attachment; filename="invoice-2024.pdf.desktop"' });
      res.end('[Desktop Entry]\nExec=touch /tmp/kalvo-pwned\n');
    },
    '/to-data': redirect('data:text/html,<title>elsewhere</title>'),
    '/to-route': (req, res) => { hits.push('/to-route'); redirect(`${appOrigin}/__kalvo/upload`)(req, res); },
    '/to-file': redirect('file:///etc/hostname'),
    '/crash': (req, res) => html(res, '<iframe src="/to-file"></iframe>'),
  });
  app = await startHost({ home, keepHome: true });
});

after(async () => {
  if (app) await app.stop();
  if (probe) await probe.close();
  rmSync(home, { recursive: true, force: true });
});

test('only the bridge of the app page posts bytes to the host', async () => {
  for (const sandbox of [undefined, 'allow-scripts']) {
    const before = app.log().split('refused a request for /__kalvo/upload').length;
    await frameSays(probe.url('/post-upload'), sandbox);
    await until(() => app.log().split('refused a request for /__kalvo/upload').length > before, `the refusal (${sandbox})`);
  }
  // The page's own script, outside the bridge, is refused too; the bridge is not.
  const own = await app.executeAsync(`const done = arguments[0];
    fetch('/__kalvo/upload', { method: 'POST', body: 'x' }).then((r) => done(r.status), (e) => done(String(e)));`);
  assert.equal(own, 403);
  const large = await app.executeAsync(`const done = arguments[0];
    window.__KALVO__.invoke('write_temp_file', { fileName: 'kalvo_hostile.pdf', bytes: new Uint8Array(200000).fill(7) })
      .then((value) => done({ value }), (error) => done({ error: String(error) }));`);
  assert.ok(large.value, large.error);
  assert.equal(statSync(large.value).size, 200000);
});

test('a frame starts no mail or telephone program; the page itself still can', async () => {
  assert.deepEqual(await app.invoke('plugin:opener|open_url', { url: 'mailto:first@kalvo.test' }), { ok: true, value: null });
  await until(() => handed().includes('mailto:first@kalvo.test'), 'the test handler');
  assert.equal(await frameSays(probe.url('/externals')), 'tried');
  assert.deepEqual(await app.invoke('plugin:opener|open_url', { url: 'tel:+96822222222' }), { ok: true, value: null });
  await until(() => handed().includes('tel:+96822222222'), 'the second hand-over');
  assert.deepEqual(handed().filter((line) => /hostile|1111/.test(line)), []);
});

test('a frame cannot drop a file on the disk', async () => {
  await app.execute(`const f = document.createElement('iframe'); f.src = arguments[0]; document.body.appendChild(f);`,
    [probe.url('/attachment')]);
  await until(() => app.log().includes('a download the program did not start was cancelled'), 'the cancelled download');
  const found = [];
  // WebKit adds and removes files of its own in the home (its caches) while
  // this walks: a folder gone since it was listed holds nothing dropped.
  const walk = (dir) => {
    let entries;
    try { entries = readdirSync(dir, { withFileTypes: true }); } catch (err) {
      if (err.code === 'ENOENT') return;
      throw err;
    }
    for (const entry of entries) {
      if (entry.isDirectory()) walk(join(dir, entry.name));
      else if (entry.name.includes('invoice-2024')) found.push(join(dir, entry.name));
    }
  };
  walk(home);
  assert.deepEqual(found, []);
});

test('the main frame always comes back to the app', async () => {
  const index = `${appOrigin}/index.html`;
  const back = () => until(async () => {
    try {
      return (await app.url()) === index &&
        (await app.execute('return document.readyState === "complete" && !!window.__KALVO__ && !window.__hostileMark'));
    } catch { return false; }
  }, 'the start page');
  for (const attempt of ["location.href = 'about:blank'", `location.href = ${JSON.stringify(probe.url('/to-data'))}`]) {
    await app.execute('window.__hostileMark = true');
    await app.execute(attempt);
    await back();
  }
  // Cancelled on the way: the page stays as it was.
  for (const attempt of [`location.href = ${JSON.stringify(probe.url('/to-route'))}`, `location.href = '${appOrigin}/__kalvo/upload'`]) {
    await app.execute(attempt);
    await app.executeAsync('setTimeout(arguments[0], 700)');
    assert.equal(await app.url(), index, attempt);
  }
  assert.ok(hits.includes('/to-route'));
  assert.deepEqual(await app.invoke('plugin:app|name'), { ok: true, value: 'Kalvo' });
});

// Last: the automation session ends with the crashed page, so the program's
// log is what tells that the window shows the app again.
test('a crashed web process brings the start page back', async () => {
  await app.execute(`const f = document.createElement('iframe'); f.src = arguments[0]; document.body.appendChild(f);`,
    [probe.url('/crash')]);
  await until(() => app.log().includes("the page's web process crashed; loading the start page again"), 'the crash');
  await until(() => app.log().includes('the start page is shown again'), 'the start page', 30000);
});
