// Host memory while the updater fetches very large installers from the
// stand-in (devserver/outside/large_installer.js): 1 GiB announced with
// Content-Length, 1 GiB without it, an endless body, and a signed installer
// below the size limit that verifies and runs. For each: the program's
// resident memory before the download and its peak while it runs (sampled
// every 50 ms from /proc), the answer, and how long it took.
// BENCH_LARGE_MIB (default 1024) and BENCH_SIGNED_MIB (default 400) change the sizes;
// BENCH_ENDLESS=0 leaves the endless body out (a program without a size limit
// would fill the disk with it).
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot, startHost } from '../../tests/e2e/host/harness.js';

const MIB = 1048576;
const LARGE = Number(process.env.BENCH_LARGE_MIB || 1024) * MIB;
const SIGNED = Number(process.env.BENCH_SIGNED_MIB || 400) * MIB;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function programPid(home) {
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (!readlinkSync(`/proc/${pid}/exe`).endsWith('/Kalvo')) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) return pid;
    } catch { /* gone or not ours */ }
  }
  return null;
}
const rssMiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;

// Started with a sync script and polled: a run may outlast WebDriver's script time-out.
const pageRun = `
  window.__benchResult = null;
  const k = window.__KALVO__;
  (async () => {
    const found = await k.invoke('plugin:updater|check', {});
    if (!found) return { error: 'no update offered' };
    await k.invoke('plugin:updater|download_and_install', { rid: found.rid });
    return { ok: true };
  })().then((v) => { window.__benchResult = v; }, (e) => { window.__benchResult = { error: String(e) }; });
`;

const { startDevServer } = await import(join(repoRoot, 'devserver', 'controls', 'control.js'));
const dev = await startDevServer({ port: 0 });
const app = await startHost({ backend: dev });
const rows = [];
try {
  await app.waitFor('return !!document.querySelector("#root *")', 60000);
  const pid = programPid(app.home);
  if (!pid) throw new Error('the program was not found');
  const cases = [
    [`${LARGE / MIB} MiB, announced`, { size: LARGE, announced: true }],
    [`${LARGE / MIB} MiB, unannounced`, { size: LARGE, announced: false }],
    ...(process.env.BENCH_ENDLESS === '0' ? [] : [['endless', { endless: true }]]),
    [`${SIGNED / MIB} MiB signed, announced`, { size: SIGNED, announced: true }],
  ];
  for (const [label, large] of cases) {
    await dev.setUpdate({ reset: true, version: '0.3.0', largeInstaller: large });
    await sleep(1000);
    const before = rssMiB(pid);
    let peak = before;
    const started = Date.now();
    await app.execute(pageRun);
    for (;;) {
      peak = Math.max(peak, rssMiB(pid));
      if (await app.execute('return window.__benchResult !== null')) break;
      if (Date.now() - started > 20 * 60000) throw new Error(`${label}: no answer`);
      await sleep(50);
    }
    const result = await app.execute('return window.__benchResult');
    const seconds = (Date.now() - started) / 1000;
    rows.push({ label, before, peak, seconds, result: result.ok ? 'installed' : result.error });
    console.log(`${label}: host RSS ${before.toFixed(0)} MiB before, ${peak.toFixed(0)} MiB peak during (+${(peak - before).toFixed(0)}), ` +
      `${seconds.toFixed(1)} s: ${rows.at(-1).result}`);
  }
} finally {
  await app.stop();
  await dev.close();
}
const worst = Math.max(...rows.map((r) => r.peak - r.before));
console.log(`largest growth during a download: ${worst.toFixed(0)} MiB`);
