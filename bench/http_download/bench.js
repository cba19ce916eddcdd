// Downloads a 20 MiB PDF from a loopback server through the program's HTTP
// service and stores it with write_temp_file, end to end from the page, over
// the binary path (chunks read from the app's scheme, a Uint8Array to the
// command), over base64 chunks inside the answers (for comparison), and over
// the JSON-array path (arrays of numbers both ways); prints MB/s of each.
import { startHost } from '../../tests/e2e/host/harness.js';
import { fnv, patternBytes, scopeBase, scopePort, serve } from '../../tests/e2e/host/services_support.js';

const SIZE = 20 * 1024 * 1024;
const ROUNDS = Number(process.env.BENCH_ROUNDS || 3);
const pdf = Buffer.concat([Buffer.from('%PDF-1.7\n'), patternBytes(SIZE - 9)]);

const server = await serve(
  {
    '/bench.pdf': (req, res) => {
      res.setHeader('content-type', 'application/pdf');
      res.end(pdf);
    },
  },
  scopePort,
);
const app = await startHost();

// Started with a sync script and polled: a run may outlast WebDriver's
// script time-out.
const pageRun = `
  const [url, encoding] = arguments;
  const binary = encoding !== 'array';
  window.__benchResult = null;
  const done = (value) => { window.__benchResult = value; };
  const k = window.__KALVO__;
  (async () => {
    const started = performance.now();
    const rid = await k.invoke('plugin:http|fetch', { url });
    await k.invoke('plugin:http|fetch_send', { rid });
    const parts = [];
    for (;;) {
      const chunk = await k.invoke('plugin:http|fetch_read_body', { rid, encoding });
      if (chunk.done) break;
      if (chunk.paths) parts.push(...(await Promise.all(chunk.paths.map(async (p) => new Uint8Array(await (await fetch(p)).arrayBuffer())))));
      else if (chunk.base64 !== undefined) parts.push(Uint8Array.fromBase64(chunk.base64));
      else parts.push(Uint8Array.from(chunk.bytes));
    }
    const size = parts.reduce((n, p) => n + p.length, 0);
    const all = new Uint8Array(size);
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length; }
    const downloaded = performance.now();
    const path = await k.invoke('write_temp_file', { fileName: 'kalvo_bench.pdf', bytes: binary ? all : Array.from(all) });
    const stored = performance.now();
    return { size, path, downloadMs: downloaded - started, totalMs: stored - started };
  })().then(done, (e) => done({ error: String(e) }));
`;

const mbps = (bytes, ms) => (bytes / (1024 * 1024) / (ms / 1000)).toFixed(1);
try {
  for (const [label, encoding] of [['binary', 'scheme'], ['base64', 'base64'], ['json-array', 'array']]) {
    const rounds = encoding === 'array' ? 1 : ROUNDS;
    for (let i = 0; i < rounds; i += 1) {
      await app.execute(pageRun, [`${scopeBase}/bench.pdf`, encoding]);
      await app.waitFor('return window.__benchResult !== null', 600000);
      const r = await app.execute('return window.__benchResult');
      if (r.error) {
        console.log(`${label}: failed: ${r.error}`);
        break;
      }
      console.log(
        `${label}: ${(r.size / 1048576).toFixed(1)} MiB, download ${mbps(r.size, r.downloadMs)} MB/s, ` +
          `download+write_temp_file ${mbps(r.size, r.totalMs)} MB/s (${Math.round(r.totalMs)} ms)`,
      );
    }
  }
  console.log(`reference hash ${fnv(pdf).toString(16)}`);
} finally {
  await app.stop();
  await server.close();
}
