// Downloads a 20 MiB PDF from a loopback server through the program's HTTP
// service and stores it with write_temp_file, end to end from the page: the
// first download after start (once the first screen is up) on its own, then
// warm ones, each as one streamed response from the app's scheme (the page's
// own path). The baseline, a minimal WebKitGTK program serving the same bytes
// from a custom scheme (minimal_scheme.cpp), runs before and after; the
// ratio to it is printed last.
import { startHost } from '../../tests/e2e/host/harness.js';
import { runMinimal } from './minimal.js';
import { fnv, patternBytes, serve } from '../../tests/e2e/host/services_support.js';

const SIZE = 20 * 1024 * 1024;
const ROUNDS = Number(process.env.BENCH_ROUNDS || 5);
const pdf = Buffer.concat([Buffer.from('%PDF-1.7\n'), patternBytes(SIZE - 9)]);

// Started with a sync script and polled: a run may outlast WebDriver's
// script time-out.
const pageRun = `
  const [url] = arguments;
  window.__benchResult = null;
  const done = (value) => { window.__benchResult = value; };
  const k = window.__KALVO__;
  (async () => {
    const started = performance.now();
    const rid = await k.invoke('plugin:http|fetch', { url });
    const reached = performance.now();
    await k.invoke('plugin:http|fetch_send', { rid });
    const answer = await k.invoke('plugin:http|fetch_read_body', { rid, encoding: 'stream' });
    const all = new Uint8Array(await (await fetch(answer.stream)).arrayBuffer());
    const downloaded = performance.now();
    const path = await k.invoke('write_temp_file', { fileName: 'kalvo_bench.pdf', bytes: all });
    const stored = performance.now();
    return { size: all.length, path, firstCallMs: reached - started, downloadMs: downloaded - started, totalMs: stored - started };
  })().then(done, (e) => done({ error: String(e) }));
`;

const mibps = (ms) => SIZE / 1048576 / (ms / 1000);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const f1 = (x) => x.toFixed(1);

const server = await serve(
  {
    '/bench.pdf': (req, res) => {
      res.setHeader('content-type', 'application/pdf');
      res.end(pdf);
    },
  },
);
// The server plays the back-end stand-in, the one local address the HTTP scope admits.
const scopeBase = server.base;
// The baseline runs before and after the program, so that both see the
// machine's load alike.
const minimal = process.env.BENCH_MINIMAL;
const baselineRuns = [];
const runBaseline = async () => {
  if (!minimal) return;
  baselineRuns.push(await runMinimal(minimal, { rounds: Math.max(ROUNDS, 2), size: SIZE }));
};
await runBaseline();

const kalvo = {};
const app = await startHost({ backend: scopeBase });
try {
  // The first download starts once the front end shows its first screen:
  // until then the page's thread is busy starting, and calls wait for it.
  await app.waitFor('return !!document.querySelector("#root *")', 60000);
  const results = [];
  for (let i = 0; i < ROUNDS; i += 1) {
    await app.execute(pageRun, [`${scopeBase}/bench.pdf`]);
    await app.waitFor('return window.__benchResult !== null', 600000);
    const r = await app.execute('return window.__benchResult');
    if (r.error) throw new Error(r.error);
    if (r.size !== SIZE) throw new Error(`${r.size} bytes`);
    results.push(r);
  }
  const [first, ...warm] = results;
  kalvo.stream = { first, warm };
  const line = (r) => `download ${f1(mibps(r.downloadMs))} MiB/s (${Math.round(r.downloadMs)} ms), with write_temp_file ${Math.round(r.totalMs)} ms`;
  console.log(`Kalvo stream, first after start: ${line(first)}; first call reached the host in ${f1(first.firstCallMs)} ms`);
  for (const r of warm) console.log(`Kalvo stream, warm: ${line(r)}; first call ${f1(r.firstCallMs)} ms`);
  console.log(`reference hash ${fnv(pdf).toString(16)}`);
} finally {
  await app.stop();
  await server.close();
}

await runBaseline();
if (!minimal) {
  console.log('no baseline (BENCH_MINIMAL names the minimal scheme program)');
  process.exit(0);
}
const base = { stream: { first: [], warm: [] }, parts: { first: [], warm: [] } };
for (const result of baselineRuns) {
  for (const mode of ['stream', 'parts']) {
    const [first, ...warm] = result[mode];
    base[mode].first.push(first);
    base[mode].warm.push(...warm);
  }
}
for (const mode of ['stream', 'parts']) {
  const label = mode === 'stream' ? 'one streamed response' : '4 parts of 1 MiB in flight';
  console.log(`baseline ${label} (2 runs): first ${base[mode].first.map((ms) => f1(mibps(ms))).join(', ')} MiB/s, ` +
    `warm ${base[mode].warm.map((ms) => f1(mibps(ms))).join(', ')} MiB/s`);
}
const kalvoFirst = mibps(kalvo.stream.first.downloadMs);
const kalvoWarm = mibps(median(kalvo.stream.warm.map((r) => r.downloadMs)));
const baseFirst = mibps(median(base.stream.first));
const baseWarm = mibps(median(base.stream.warm));
console.log(`side by side, 20 MiB, MiB/s: Kalvo first ${f1(kalvoFirst)} warm ${f1(kalvoWarm)} (targets 100 / 150); ` +
  `baseline first ${f1(baseFirst)} warm ${f1(baseWarm)} (medians)`);
console.log(`ratio to baseline (one streamed response): first ${(kalvoFirst / baseFirst).toFixed(2)}, warm ${(kalvoWarm / baseWarm).toFixed(2)}`);
