// The real program under Xvfb: its page, its bridge, its refusals and its
// navigation lock.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { startHost, appOrigin, appTitle } from './harness.js';

let app;
let probe;  // a loopback server standing in for a foreign origin
let probeUrl;
let hasDispatcher = false;

before(async () => {
  probe = createServer((req, res) => {
    res.setHeader('content-type', 'text/html');
    res.end(`<!doctype html><script>
      const seen = {
        bridge: typeof window.__KALVO__,
        handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kalvo),
        parentBridge: (() => { try { return typeof parent.__KALVO__; } catch (e) { return 'blocked'; } })(),
      };
      // Try to pass itself off as the page half of the bridge.
      try { parent.postMessage({ __kalvoCall: { id: 'probe', cmd: 'plugin:app|name', args: null, options: null } }, '*'); } catch (e) {}
      setTimeout(() => parent.postMessage({ probe: seen }, '*'), 1500);
    </script>`);
  });
  await new Promise((r) => probe.listen(0, '127.0.0.1', r));
  probeUrl = `http://127.0.0.1:${probe.address().port}/frame`;
  app = await startHost();
  const label = await app.invoke('os_label', {});
  hasDispatcher = label.ok || !String(label.error).startsWith('Command os_label not found');
});

after(async () => {
  if (app) await app.stop();
  if (probe) probe.close();
});

test('the window shows the embedded page under its title', async () => {
  assert.equal(await app.url(), `${appOrigin}/index.html`);
  assert.equal(await app.title(), appTitle);
  // The host's message handler lives in the bridge's own script world only.
  assert.equal(await app.execute('return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kalvo)'), 'undefined');
  assert.deepEqual(await app.invoke('plugin:window|title'), { ok: true, value: appTitle });
  const maximized = await app.invoke('plugin:window|is_maximized');
  assert.equal(maximized.ok, true);
  assert.equal(typeof maximized.value, 'boolean');
  const png = await app.screenshot();
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
});

test('assets are served with their types, and unknown paths fall back to the page', async () => {
  const result = await app.executeAsync(`
    const done = arguments[0];
    const script = document.querySelector('script[type=module]');
    const get = (p) => fetch(p).then(async (r) => ({ status: r.status, type: r.headers.get('content-type'), text: await r.text() }));
    Promise.all([get(script ? script.getAttribute('src') : '/index.html'), get('/orders/42?x=1'), get('/INDEX.HTML'), get('/index.html')])
      .then(done, (e) => done({ error: String(e) }));`);
  assert.ok(!result.error, result.error);
  const [main, route, upper, index] = result;
  assert.match(main.type, /^text\/javascript/);
  assert.equal(route.text, index.text);
  assert.equal(upper.text, index.text);
  assert.match(index.type, /^text\/html/);
  assert.ok(index.text.includes(appTitle));
});

test('the host refuses unknown, ungranted and out-of-scope calls', async () => {
  const cases = [
    ['Os_label', {}, 'Command Os_label not found'],
    ['os_label ', {}, 'Command os_label  not found'],
    ['plugin:shell|execute', {}, 'Command plugin:shell|execute not found'],
    ['plugin:window|close', {}, 'Command plugin:window|close not allowed by ACL'],
    ['plugin:window|set_title', { title: 'x' }, 'Command plugin:window|set_title not allowed by ACL'],
    ['plugin:webview|print', {}, 'Command plugin:webview|print not allowed by ACL'],
    ['plugin:opener|open_path', { path: '/etc' }, 'Command plugin:opener|open_path not allowed by ACL'],
  ];
  for (const [cmd, args, error] of cases) assert.deepEqual(await app.invoke(cmd, args), { ok: false, error }, cmd);
  assert.deepEqual(await app.invoke('plugin:app|version'), { ok: true, value: '0.2.11' });
  assert.deepEqual(await app.invoke('plugin:app|identifier'), { ok: true, value: 'om.velmora.morvane' });
  const update = await app.invoke('plugin:updater|check');
  assert.equal(update.ok, false);
  // The services apply their scopes (plain http to the back end, a file address).
  const scoped = [
    ['plugin:http|fetch', { url: 'http://api.kalvo.om/api/v1/health', method: 'GET' },
      'url not allowed on the configured scope: http://api.kalvo.om/api/v1/health'],
    ['plugin:http|fetch', { url: 'http://127.0.0.1:4001/api/v1/health', method: 'GET' },
      'url not allowed on the configured scope: http://127.0.0.1:4001/api/v1/health'],
    ['plugin:opener|open_url', { url: 'file:///etc/passwd' }, 'Not allowed to open url file:///etc/passwd'],
  ];
  for (const [cmd, args, error] of scoped) assert.deepEqual(await app.invoke(cmd, args), { ok: false, error }, args.url);
});

test('the native commands answer through the bridge, bytes included', async (t) => {
  if (!hasDispatcher) { t.skip('the native dispatcher is not built yet'); return; }
  const label = await app.invoke('os_label', { extra: 1 });
  assert.equal(label.ok, true);
  assert.equal(typeof label.value, 'string');

  const bytes = [0, 1, 2, 254, 255, 37, 80, 68, 70];
  const written = await app.invoke('write_temp_file', { fileName: 'kalvo_e2e.pdf', bytes: app.bytes(bytes) });
  assert.equal(written.ok, true, written.error);
  assert.deepEqual([...readFileSync(written.value)], bytes);
  // A JSON byte list and a Uint8Array are the same argument.
  const asJson = await app.invoke('write_temp_file', { fileName: 'kalvo_e2e_json.pdf', bytes });
  assert.equal(asJson.ok, true, asJson.error);
  assert.deepEqual([...readFileSync(asJson.value)], bytes);

  // A document-sized array goes through the app's scheme instead of the message channel.
  const size = 3 * 1024 * 1024 + 7;
  const large = await app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const b = new Uint8Array(${size});
    for (let i = 0; i < b.length; i++) b[i] = (i * 31 + (i >> 11)) & 255;
    window.__KALVO__.invoke('write_temp_file', { fileName: 'kalvo_e2e_large.pdf', bytes: b })
      .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`);
  assert.equal(large.ok, true, large.error);
  const expected = Buffer.alloc(size);
  for (let i = 0; i < size; i++) expected[i] = (i * 31 + (i >> 11)) & 255;
  assert.ok(readFileSync(large.value).equals(expected), 'the large document arrives byte for byte');

  const refusals = [
    ['write_temp_file', { fileName: 'x.pdf', bytes: [256] }, /^invalid args `bytes` for command `write_temp_file`: invalid value: /],
    ['write_temp_file', { fileName: 'x.pdf', bytes: 'abc' }, /^invalid args `bytes` for command `write_temp_file`: invalid type: /],
    ['print_test', {}, /^invalid args `printerId` for command `print_test`: command print_test missing required key printerId$/],
  ];
  for (const [cmd, args, pattern] of refusals) {
    const r = await app.invoke(cmd, args);
    assert.equal(r.ok, false, cmd);
    assert.match(r.error, pattern);
  }
  const list = await app.invoke('list_printers');
  if (list.ok) assert.ok(Array.isArray(list.value));
});

test('a cross-origin frame cannot reach the host', async () => {
  const seen = await app.executeAsync(`
    const done = arguments[1];
    // An answer to the frame's call would come to this window.
    let answered = 'none';
    const onMessage = (e) => {
      const answer = e.data && e.data.__kalvoAnswer;
      if (answer && answer.id === 'probe') answered = JSON.stringify(answer);
      if (e.data && e.data.probe) { removeEventListener('message', onMessage); done({ ...e.data.probe, answered }); }
    };
    addEventListener('message', onMessage);
    const frame = document.createElement('iframe');
    frame.src = arguments[0];
    document.body.appendChild(frame);`, [probeUrl]);
  assert.deepEqual(seen, { bridge: 'undefined', handler: 'undefined', parentBridge: 'blocked', answered: 'none' });
  // The page itself still talks to the host afterwards.
  assert.deepEqual(await app.invoke('plugin:app|name'), { ok: true, value: 'Kalvo' });
});

test('the main frame never leaves the app', async () => {
  const attempts = [
    "location.href = 'tel:+96890000000'",
    "location.href = 'ftp://127.0.0.1/file'",
    `location.href = ${JSON.stringify(probeUrl)}`,
    "window.open('https://example.com/', '_blank')",
  ];
  for (const attempt of attempts) {
    await app.execute(attempt);
    // Give a navigation that would happen the time to commit.
    await app.executeAsync('setTimeout(arguments[0], 700)');
    assert.equal(await app.url(), `${appOrigin}/index.html`, attempt);
  }
  assert.deepEqual(await app.invoke('plugin:app|name'), { ok: true, value: 'Kalvo' });
});

// Closed by its window (the WebDriver session's end closes it) or ended by
// the system: either way the program ends by itself, and what the page
// stored last is there in the next run.
for (const [how, ending] of [['its window is closed', {}], ['the system sends SIGTERM', { signal: 'SIGTERM' }]]) {
  test(`the page keeps its storage between runs when ${how}`, async () => {
    const { startHost: start } = await import('./harness.js');
    const first = await start({ keepHome: true });
    try {
      await first.execute("localStorage.setItem('nadr_language', 'en')");
    } finally {
      await first.stop(ending);
    }
    assert.doesNotMatch(first.log(), /did not end by itself/);
    if (ending.signal) assert.match(first.log(), /kalvo: SIGTERM received; closing the window/);
    const second = await start({ home: first.home });
    try {
      assert.equal(await second.execute("return localStorage.getItem('nadr_language')"), 'en');
    } finally {
      await second.stop();
      (await import('node:fs')).rmSync(first.home, { recursive: true, force: true });
    }
  });
}

test('without a display the program stops with its fatal text and code 101', async () => {
  const { spawnSync } = await import('node:child_process');
  const { programPath } = await import('./harness.js');
  const run = spawnSync(programPath(), ['--ignored-argument'], {
    env: { PATH: process.env.PATH, HOME: app.home },
    encoding: 'utf8',
    // A bound on the program's end, generous for a loaded machine.
    timeout: 120000,
  });
  assert.equal(run.status, 101);
  assert.match(run.stderr, /^error while running application: /m);
});
