// The HTTP service of the real program, driven through the page's bridge
// against loopback servers: scope, redirects, binary bodies, abort, cookies,
// a burst of requests.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost } from './harness.js';
import { fnv, pageFetchAll, pageFnv, patternBytes, serve } from './services_support.js';

const document = patternBytes(3 * 1024 * 1024 + 5);
let app;
let home;
let server;
let outside;
let slowClosed;
let scopeBase; // the server the program takes for its back-end stand-in, which the HTTP scope admits
// Answers to "/held" wait until the test lets them go.
const held = { waiting: [], released: false };

before(async () => {
  outside = await serve({ '/x': (req, res) => res.end('leaked') });
  slowClosed = new Promise((resolve) => {
    server = serve(
      {
        '/doc.pdf': (req, res) => {
          res.setHeader('content-type', 'application/pdf');
          res.setHeader('x-agent', req.headers['user-agent'] || '');
          res.end(document);
        },
        '/in': (req, res) => {
          res.writeHead(302, { location: '/doc.pdf' });
          res.end();
        },
        '/out': (req, res) => {
          res.writeHead(302, { location: outside.url('/x') });
          res.end();
        },
        '/slow': (req, res) => {
          res.writeHead(200, { 'content-length': String(100 * 1024 * 1024) });
          res.write(Buffer.alloc(8192, 1));
          const timer = setInterval(() => res.write(Buffer.alloc(16, 2)), 20);
          req.socket.on('close', () => {
            clearInterval(timer);
            resolve(true);
          });
        },
        '/login': (req, res) => {
          res.setHeader('set-cookie', ['session=s3cr3t; Path=/; Max-Age=3600; HttpOnly']);
          res.end('ok');
        },
        '/me': (req, res) => res.end(req.headers.cookie || ''),
        '/held': (req, res) => {
          if (held.released) res.end('held');
          else held.waiting.push(res);
        },
        '/quick': (req, res) => res.end('quick'),
      },
    );
  });
  server = await server;
  scopeBase = server.base;
  home = mkdtempSync(join(tmpdir(), 'kalvo-http-e2e-'));
  app = await startHost({ home, backend: scopeBase });
});

after(async () => {
  if (app) await app.stop();
  await server?.close();
  await outside?.close();
  if (home) rmSync(home, { recursive: true, force: true });
});

const fetchAll = (request) => app.executeAsync(pageFetchAll, [request]);

test('a document arrives byte for byte', async () => {
  const result = await fetchAll({
    method: 'GET', url: `${scopeBase}/doc.pdf`, headers: [['User-Agent', 'Kalvo/0.2.11 (geocoder test)']],
  });
  assert.equal(result.error, undefined, result.error);
  assert.equal(result.head.status, 200);
  assert.equal(result.head.statusText, 'OK');
  assert.equal(result.head.url, `${scopeBase}/doc.pdf`);
  assert.deepEqual(
    result.head.headers.filter(([name]) => ['content-type', 'x-agent'].includes(name.toLowerCase())).map(([, v]) => v),
    ['application/pdf', 'Kalvo/0.2.11 (geocoder test)'],
  );
  assert.equal(result.size, document.length);
  assert.equal(result.hash, fnv(document));
});

test('addresses outside the scope are refused before anything is sent', async () => {
  for (const url of [outside.url('/x'), `http://127.0.0.1:${outside.port}/api/v1/health`, 'https://storage.example.test/doc.pdf']) {
    assert.deepEqual(await fetchAll({ url }), { error: `url not allowed on the configured scope: ${url}` });
  }
});

test('redirects are followed inside the scope and refused out of it', async () => {
  const inside = await fetchAll({ url: `${scopeBase}/in` });
  assert.equal(inside.head.url, `${scopeBase}/doc.pdf`);
  assert.equal(inside.hash, fnv(document));
  assert.deepEqual(await fetchAll({ url: `${scopeBase}/out` }), {
    error: `url not allowed on the configured scope: ${outside.url('/x')}`,
  });
});

test('a large body arrives byte for byte as one streamed response, opened once', async () => {
  const result = await app.executeAsync(`
    const done = arguments[0];
    ${pageFnv}
    const k = window.__KALVO__;
    (async () => {
      const rid = await k.invoke('plugin:http|fetch', { url: '${scopeBase}/doc.pdf' });
      await k.invoke('plugin:http|fetch_send', { rid });
      const answer = await k.invoke('plugin:http|fetch_read_body', { rid, encoding: 'stream' });
      const streamed = await fetch(answer.stream);
      const bytes = new Uint8Array(await streamed.arrayBuffer());
      const again = await fetch(answer.stream);
      return { status: streamed.status, type: streamed.headers.get('content-type'), length: answer.length,
               size: bytes.length, hash: fnv(bytes), again: again.status };
    })().then(done, (e) => done({ error: String(e) }));
  `);
  assert.deepEqual(result, {
    status: 200, type: 'application/pdf', length: document.length, size: document.length, hash: fnv(document), again: 404,
  });
});

test('a cancel mid-stream ends the page read with the cancellation text and closes the connection', async () => {
  const result = await app.executeAsync(`
    const done = arguments[0];
    const k = window.__KALVO__;
    (async () => {
      const rid = await k.invoke('plugin:http|fetch', { url: '${scopeBase}/slow' });
      await k.invoke('plugin:http|fetch_send', { rid });
      const answer = await k.invoke('plugin:http|fetch_read_body', { rid, encoding: 'stream' });
      const reader = (await fetch(answer.stream)).body.getReader();
      const first = await reader.read();
      await k.invoke('plugin:http|fetch_cancel', { rid });
      for (;;) {
        try {
          if ((await reader.read()).done) return 'ended without the failure';
        } catch {
          break;
        }
      }
      const reason = await k.invoke('plugin:http|fetch_read_body', { rid, encoding: 'stream' }).then(() => 'resolved', (e) => String(e));
      return { got: first.value.length > 0, reason };
    })().then(done, (e) => done('failed: ' + e));
  `);
  assert.deepEqual(result, { got: true, reason: 'Request cancelled' });
  assert.equal(await slowClosed, true);
});

test('a burst of downloads waits its turn and leaves REST calls and the health probe their share', async () => {
  // 40 document downloads at once, all held by the server: more than the
  // host runs at once, and more than their share.
  const answered = await app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const [base] = arguments;
    const k = window.__KALVO__;
    const request = (path, priority) => k.invoke('plugin:http|fetch', { url: base + path, ...(priority ? { priority } : {}) })
      .then((rid) => k.invoke('plugin:http|fetch_send', { rid }))
      .then((head) => head.status, (e) => 'failed: ' + e);
    window.__downloads = Promise.all(Array.from({ length: 40 }, (_, i) => request('/held?' + i, 'low')));
    (async () => ({ rest: await request('/quick'), probe: await request('/quick', 'high') }))().then(done);
  `, [scopeBase]);
  assert.deepEqual(answered, { rest: 200, probe: 200 });
  held.released = true;
  for (const res of held.waiting.splice(0)) res.end('held');
  const downloads = await app.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__downloads.then(done, (e) => done('failed: ' + e));
  `);
  assert.deepEqual(downloads, Array(40).fill(200));
});

test('cookies are kept in the data folder and survive a restart', async () => {
  assert.equal((await fetchAll({ url: `${scopeBase}/login` })).text, 'ok');
  assert.equal((await fetchAll({ url: `${scopeBase}/me` })).text, 'session=s3cr3t');
  await app.stop();
  app = await startHost({ home, backend: scopeBase });
  assert.equal((await fetchAll({ url: `${scopeBase}/me` })).text, 'session=s3cr3t');
  assert.equal(statSync(join(app.dataDir, '.cookies')).mode & 0o777, 0o600);
});
