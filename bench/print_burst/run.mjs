// Print jobs under strain, against the real program and the stand-in: a
// burst of 50 jobs (10 of them dispatched three times, with the same key),
// once on a steady realtime channel and once on a flapping one, and the
// program killed at each step of a job and started again. Prints, per job
// id, how often it was printed and reported.
//   node bench/print_burst/run.mjs [burst|flapping|kills ...]   (default: all three)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { dispatchOrder, pairThroughScreen, startRoad } from '../../tests/e2e/host/print_road_support.js';

const JOBS = 50;
const TRIPLED = 10;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const asked = process.argv.slice(2);
const runs = (name) => asked.length === 0 || asked.includes(name);
// jobs (or kill steps) that met the target: printed once, and reported
const met = { good: 0, all: 0 };

async function until(what, check, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

// What the program's ledger file says of a job.
function ledgerSays(road, jobId, phase) {
  try {
    return JSON.parse(readFileSync(join(road.app.dataDir, 'print-ledger.json'), 'utf8')).some((e) => e.print_job_id === jobId && e.phase === phase);
  } catch {
    return false;
  }
}

const printsOf = (road, jobId) => road.printed().filter((f) => f.endsWith(`-kalvo_${jobId}.pdf`)).length;

async function reportsByJob(dev, since) {
  const byJob = new Map();
  for (const e of await dev.received((x) => x.seq > since && typeof x.type === 'string' && x.type.startsWith('print.'))) {
    const list = byJob.get(e.payload?.print_job_id) ?? [];
    list.push({ type: e.type, reason: e.payload?.reason_message ?? null });
    byJob.set(e.payload?.print_job_id, list);
  }
  return byJob;
}

function tally(values) {
  const counts = new Map();
  for (const v of values) counts.set(v, (counts.get(v) ?? 0) + 1);
  return [...counts].sort((a, b) => (a[0] < b[0] ? -1 : 1)).map(([v, n]) => `${v}: ${n}`).join(', ') || '—';
}

// Delivers a job again with its own key, as often as asked, whenever the
// channel lets the stand-in reach the device.
async function redeliver(dev, jobId, times, deadline) {
  let done = 0;
  while (done < times && Date.now() < deadline) {
    const { sent } = await dev.resendJob(jobId);
    if (sent) done += 1;
    else await sleep(100);
  }
  return done;
}

async function burst(road, token, { flapping }) {
  const { dev } = road;
  const since = (await dev.journal()).seq;
  const orders = [];
  for (let i = 0; i < JOBS; i++) orders.push((await dev.injectOrder({ customer_name: `دفعة ${i + 1}` }, { announce: false })).order);
  if (flapping) await dev.flap({ down_ms: 2000, up_ms: 3000 });
  const started = Date.now();
  await Promise.all(orders.map((o) => dispatchOrder(road, token, o.id)));
  const dispatchMs = Date.now() - started;
  const jobOf = new Map((await dev.state()).jobs.filter((j) => orders.some((o) => o.id === j.order_id) && j.status !== 'superseded')
    .map((j) => [j.order_id, j.print_job_id]));
  const jobIds = orders.map((o) => jobOf.get(o.id));
  // The first ten again, twice each, once each has gone out the first time.
  const deadline = Date.now() + 120_000;
  const extra = await Promise.all(jobIds.slice(0, TRIPLED).map(async (id) => {
    await until(`job ${id} to go out`, async () => (await dev.sent((e) => e.seq > since && e.type === 'print.dispatch' && e.payload.print_job_id === id)).length > 0, 120_000);
    return redeliver(dev, id, 2, deadline);
  }));
  if (flapping) {
    await sleep(15_000);
    await dev.steady();
  }
  let timedOut = false;
  try {
    await until('a report of every job', async () => {
      const reports = await reportsByJob(dev, since);
      return jobIds.every((id) => reports.has(id));
    }, 240_000);
  } catch {
    timedOut = true;
  }
  // reports and prints still under way settle
  await sleep(3000);
  const lastReportMs = Date.now() - started;
  const reports = await reportsByJob(dev, since);
  const dispatches = await dev.sent((e) => e.seq > since && e.type === 'print.dispatch' && jobIds.includes(e.payload.print_job_id));
  const rows = jobIds.map((id) => {
    const r = reports.get(id) ?? [];
    return { id, prints: printsOf(road, id), dispatches: dispatches.filter((d) => d.payload.print_job_id === id).length,
      reports: r.length, completed: r.filter((x) => x.type === 'print.completed').length, failed: r.filter((x) => x.type === 'print.failed'), };
  });
  const failures = rows.flatMap((r) => r.failed.map((f) => f.reason));
  console.log(`\n${flapping ? 'flapping channel (down 2 s, up 3 s, for the burst and 15 s after it)' : 'steady channel'}: ${JOBS} jobs, ${TRIPLED} of them dispatched three times`);
  console.log(`  dispatch requests: ${dispatchMs} ms for all ${JOBS}; repeats delivered: ${extra.reduce((a, b) => a + b, 0)} of ${TRIPLED * 2}`);
  console.log(`  print.dispatch messages that reached the device, per job: ${tally(rows.map((r) => r.dispatches))}`);
  console.log(`  prints per job id: ${tally(rows.map((r) => r.prints))}`);
  console.log(`  outcome reports per job id: ${tally(rows.map((r) => r.reports))}`);
  console.log(`  jobs reported completed: ${rows.filter((r) => r.completed > 0).length}, reported failed only: ${rows.filter((r) => r.completed === 0 && r.failed.length > 0).length}, never reported: ${rows.filter((r) => r.reports === 0).length}${timedOut ? ' (gave up waiting after 240 s)' : ''}`);
  console.log(`  failure texts: ${tally(failures)}`);
  console.log(`  printed twice or more: ${rows.filter((r) => r.prints > 1).map((r) => r.id).join(', ') || 'none'}; printed and reported failed: ${rows.filter((r) => r.prints > 0 && r.completed === 0).map((r) => r.id).join(', ') || 'none'}`);
  console.log(`  first dispatch to last report: ${(lastReportMs / 1000).toFixed(1)} s`);
  met.good += rows.filter((r) => r.prints === 1 && r.completed > 0).length;
  met.all += rows.length;
  for (const r of rows.filter((x) => x.prints !== 1 || x.completed === 0)) {
    console.log(`    ${r.id}: dispatched ${r.dispatches}, printed ${r.prints}, reports ${r.reports} (${r.completed} completed, ${r.failed.length} failed)`);
  }
}

// The program killed at one step of one job, then started again; the back
// end sends the job again after the restart, as it does for a job it has no
// outcome of, and once more.
const STEPS = [
  {
    name: 'while the document downloads',
    arrange: async (road) => road.dev.fail({ op: 'jobDocument', delayMs: 8000, times: 1 }),
    killWhen: async (road, job) => (await road.dev.requests({ path: `/files/jobs/${job}.pdf` })).length > 0,
  },
  {
    name: 'while the worker prints',
    arrange: async (road) => road.scenario({ delayMs: 4000 }),
    killWhen: async (road, job) => road.workerRequests().some((r) => r.cmd === 'print.document' && r.filePath.endsWith(`kalvo_${job}.pdf`)),
    // the worker outlives the program and finishes its copy
    afterKill: async (road, job) => until('the worker to finish', () => printsOf(road, job) === 1, 30_000),
  },
  {
    name: 'after the print, before its report (channel down)',
    arrange: async (road) => road.scenario({ delayMs: 1500 }),
    killWhen: async (road, job) => {
      if (!road.workerRequests().some((r) => r.cmd === 'print.document' && r.filePath.endsWith(`kalvo_${job}.pdf`))) return false;
      if (!road.channelDown) {
        await road.dev.realtimeDown();
        road.channelDown = true;
      }
      return printsOf(road, job) === 1 && ledgerSays(road, job, 'completed');
    },
  },
  {
    name: 'after its report',
    arrange: async () => {},
    killWhen: async (road, job) => (await road.dev.received((e) => e.type === 'print.completed' && e.payload.print_job_id === job)).length > 0,
  },
];

async function kills(road, token) {
  const { dev } = road;
  console.log('\nkills: the program killed at one step of a job, started again, the job sent again twice');
  for (const step of STEPS) {
    const since = (await dev.journal()).seq;
    const { order } = await dev.injectOrder({ customer_name: step.name }, { announce: false });
    await step.arrange(road);
    await dispatchOrder(road, token, order.id);
    const job = (await dev.waitFor('sent', (e) => e.type === 'print.dispatch' && e.payload.order_id === order.id, { since, timeoutMs: 30_000 })).payload.print_job_id;
    await until(`the step "${step.name}"`, () => step.killWhen(road, job), 60_000);
    await road.kill();
    await step.afterKill?.(road, job);
    road.scenario();
    await dev.clearFailures();
    if (road.channelDown) {
      await dev.realtimeUp();
      road.channelDown = false;
    }
    const restart = (await dev.journal()).seq;
    await road.restart();
    await dev.waitFor('received', { type: 'device.hello' }, { since: restart, timeoutMs: 60_000 });
    await redeliver(dev, job, 2, Date.now() + 30_000);
    await until('an outcome after the restart', async () => (await reportsByJob(dev, restart)).has(job), 60_000).catch(() => null);
    await sleep(3000);
    const reports = (await reportsByJob(dev, since)).get(job) ?? [];
    const status = (await dev.state()).orders.find((o) => o.id === order.id)?.status;
    met.all += 1;
    if (printsOf(road, job) === 1 && reports.length > 0) met.good += 1;
    console.log(`  ${step.name}: printed ${printsOf(road, job)}; reports ${reports.length}: ${tally(reports.map((r) => r.type + (r.reason ? ` "${r.reason}"` : '')))}; order now "${status}"`);
  }
}

async function main() {
  const road = await startRoad({ restartable: true });
  try {
    await pairThroughScreen(road);
    const token = (await road.dev.requests((e) => !!e.headers['x-device-token'])).at(-1).headers['x-device-token'];
    await road.dev.waitFor('received', { type: 'device.hello' }, { timeoutMs: 30_000 });
    if (runs('burst')) await burst(road, token, { flapping: false });
    if (runs('flapping')) await burst(road, token, { flapping: true });
    if (runs('kills')) await kills(road, token);
    console.log(`\nprinted once and reported: ${met.good} of ${met.all}; ratio to the target (all): ${(met.good / met.all).toFixed(2)}`);
  } finally {
    await road.close();
  }
}

await main();
