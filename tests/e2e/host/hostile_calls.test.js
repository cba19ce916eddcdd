// Hostile calls and hostile files around the real program: smuggling through
// the HTTP service, a flood of stalled transfers, command names and texts
// that are not what they seem, and links planted in the print-jobs folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, readFileSync, rmSync, symlinkSync, linkSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { startHost } from './harness.js';
import { serve } from './services_support.js';

let app;
let server;
const stalled = [];

before(async () => {
  server = await serve({
    '/stall': (req, res) => { stalled.push(res); },
    '/ok': (req, res) => res.end('ok'),
  });
  // The server plays the back-end stand-in, the one local address the HTTP scope admits.
  app = await startHost({ backend: server.base });
});

after(async () => {
  if (app) await app.stop();
  for (const res of stalled) res.destroy();
  if (server) await server.close();
});

test('the HTTP service refuses what a browser forbids page script to send', async () => {
  const url = `${server.base}/ok`;
  const cases = [
    [{ method: 'POST', headers: [['Content-Length', '0']], body: 'GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n' },
      'forbidden header: Content-Length cannot be set by the page'],
    [{ method: 'POST', headers: { 'Transfer-Encoding': 'chunked' }, body: '0\r\n\r\n' },
      'forbidden header: Transfer-Encoding cannot be set by the page'],
    [{ headers: { Host: 'api.kalvo.om' } }, 'forbidden header: Host cannot be set by the page'],
    [{ headers: { Connection: 'Upgrade', Upgrade: 'h2c' } }, 'forbidden header: Connection cannot be set by the page'],
    [{ method: 'CONNECT' }, 'forbidden method: CONNECT cannot be used by the page'],
    [{ method: 'trace' }, 'forbidden method: TRACE cannot be used by the page'],
  ];
  for (const [request, error] of cases) {
    assert.deepEqual(await app.invoke('plugin:http|fetch', { url, ...request }), { ok: false, error }, error);
  }
});

async function until(condition, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('stalled transfers past the cap wait their turn and a cancelled one frees its place', async () => {
  const url = `${server.base}/stall`;
  const rids = [];
  for (let i = 0; i < 40; i += 1) {
    const answer = await app.invoke('plugin:http|fetch', { url });
    assert.equal(answer.ok, true, answer.error);
    rids.push(answer.value);
  }
  // Two places stay free for the health probe.
  await until(() => stalled.length >= 30, '30 transfers in progress');
  const running = stalled.length;
  assert.equal(running, 30);
  assert.equal((await app.invoke('plugin:http|fetch_cancel', { rid: rids[0] })).ok, true);
  await until(() => stalled.length === running + 1, 'the next waiting transfer to start');
  const again = await app.invoke('plugin:http|fetch', { url: `${server.base}/ok` });
  assert.equal(again.ok, true, again.error);
  for (const rid of rids.slice(1)) assert.equal((await app.invoke('plugin:http|fetch_cancel', { rid })).ok, true);
  assert.equal((await app.invoke('plugin:http|fetch_send', { rid: again.value })).ok, true);
});

test('a command name is compared as all its characters', async () => {
  assert.deepEqual(await app.invoke('os_label\u0000x', {}), { ok: false, error: 'Command os_label\u0000x not found' });
  assert.deepEqual(await app.invoke('plugin:app|name\u0000x'), { ok: false, error: 'Command plugin:app|name\u0000x not found' });
  // Built in the page: a lone surrogate must not end the name early.
  const answers = await app.executeAsync(`const done = arguments[0];
    const lone = String.fromCharCode(0xd800);
    Promise.all(['os_label' + lone + 'xyz', 'plugin:app|version' + lone].map((name) =>
      window.__KALVO__.invoke(name, {}).then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }))))
      .then(done);`);
  assert.deepEqual(answers, [
    { ok: false, error: 'Command os_label\ufffdxyz not found' },
    { ok: false, error: 'Command plugin:app|version\ufffd not found' },
  ]);
});

test('a lone surrogate in an argument is refused for what it is', async () => {
  const answer = await app.executeAsync(`const done = arguments[0];
    const name = 'kalvo_' + String.fromCharCode(0xd800) + '.pdf';
    window.__KALVO__.invoke('write_temp_file', { fileName: name, bytes: [1] })
      .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`);
  assert.deepEqual(answer, { ok: false, error: 'invalid arguments: a text holds a lone UTF-16 surrogate, which is not a character' });
});

test('links planted in the print-jobs folder are never followed or written through', async () => {
  const jobs = join(app.dataDir, 'print-jobs');
  const first = await app.invoke('write_temp_file', { fileName: 'kalvo_job.pdf', bytes: [1, 2, 3] });
  assert.equal(first.ok, true, first.error);
  assert.equal(statSync(first.value).mode & 0o777, 0o600);

  // A hard link under the document's name: replaced, the other name keeps its bytes.
  const victim = join(app.home, 'victim.txt');
  writeFileSync(victim, 'keep');
  rmSync(first.value);
  linkSync(victim, first.value);
  const replaced = await app.invoke('write_temp_file', { fileName: 'kalvo_job.pdf', bytes: [4] });
  assert.equal(replaced.ok, true, replaced.error);
  assert.equal(readFileSync(victim, 'utf8'), 'keep');
  assert.deepEqual([...readFileSync(replaced.value)], [4]);

  // The folder itself a link to somewhere else: refused before any byte is written.
  const elsewhere = join(app.home, 'elsewhere');
  mkdirSync(elsewhere);
  rmSync(jobs, { recursive: true });
  symlinkSync(elsewhere, jobs);
  assert.deepEqual(await app.invoke('write_temp_file', { fileName: 'kalvo_job.pdf', bytes: [5] }),
    { ok: false, error: 'تعذر إنشاء المجلد: Too many levels of symbolic links (os error 40)' });
  assert.deepEqual(readdirSync(elsewhere), []);
});
