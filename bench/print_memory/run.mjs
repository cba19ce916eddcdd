// The memory one large print adds to the program: a job of a 200 MiB
// document (by default) goes the whole road (print.dispatch, download
// through the host's HTTP service, store, print, print.completed) while the
// resident memory of all the program's processes (host, web and network
// process) is sampled; printed: the peak above what they held just before,
// per process and in all, and its ratio to the document's size (target 3).
//
//   bash bench/print_memory/run.sh [MiB]      (KALVO_BUILD_DIR=build)
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { pairThroughScreen, startRoad } from '../../tests/e2e/host/print_road_support.js';

const size = Number(process.argv[2] ?? 200) << 20;
const PAGE = 4096;

const rss = (pid) => {
  try { return Number(readFileSync(`/proc/${pid}/statm`, 'utf8').split(' ')[1]) * PAGE; } catch { return 0; }
};
const mib = (bytes) => (bytes / (1 << 20)).toFixed(0);

// The stand-in's journal, polled; a reset connection (the stand-in is busy
// sending the document) is asked again.
const waitForEntry = async (dev, kind, match, since, timeoutMs) => {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const found = (await dev.journal(since))[kind].find(match);
      if (found) return found;
    } catch (err) {
      if (!String(err?.cause?.code ?? err).includes('ECONNRESET')) throw err;
    }
    if (Date.now() > deadline) throw new Error(`no ${kind} entry within ${timeoutMs} ms`);
    await sleep(200);
  }
};

const road = await startRoad();
try {
  const { app, dev } = road;
  await pairThroughScreen(road);
  const token = (await dev.requests((e) => !!e.headers['x-device-token'])).at(-1).headers['x-device-token'];
  await dev.setDocument({ size });
  await sleep(3000);  // the dashboard's first loads settle
  const processes = app.processes();
  const base = Object.fromEntries(processes.map((p) => [p.pid, rss(p.pid)]));
  const peak = { ...base };
  let peakTotal = Object.values(base).reduce((a, b) => a + b, 0);
  const baseTotal = peakTotal;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      let total = 0;
      for (const p of processes) {
        const now = rss(p.pid);
        peak[p.pid] = Math.max(peak[p.pid], now);
        total += now;
      }
      peakTotal = Math.max(peakTotal, total);
      await sleep(20);
    }
  })();
  const since = (await dev.journal()).seq;
  const { order } = await dev.injectOrder({ customer_name: 'bench memory' });
  const answer = await dev.api('POST', `/shop/orders/${order.id}/dispatch`, { token });
  if (answer.status !== 200) throw new Error(`dispatch answered ${answer.status}`);
  const sent = await waitForEntry(dev, 'sent', (e) => e.type === 'print.dispatch' && e.payload.order_id === order.id, since, 30000);
  const done = await waitForEntry(dev, 'received',
    (e) => e.type.startsWith('print.') && e.payload.print_job_id === sent.payload.print_job_id, since, 300000);
  sampling = false;
  await sampler;
  console.log(`one print of a ${mib(size)} MiB document: ${done.type}${done.payload.reason_message ? ` (${done.payload.reason_message})` : ''}`);
  for (const p of processes) {
    console.log(`${p.name.padEnd(22)} before ${mib(base[p.pid]).padStart(5)} MiB, peak ${mib(peak[p.pid]).padStart(5)} MiB, added ${mib(peak[p.pid] - base[p.pid]).padStart(5)} MiB`);
  }
  const added = peakTotal - baseTotal;
  console.log(`all together: added at the peak ${mib(added)} MiB = ${(added / size).toFixed(2)} x the document (target <= 3)`);
} finally {
  await road.close();
}
