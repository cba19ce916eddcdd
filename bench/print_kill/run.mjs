// Kills and clock jumps against the real program and the stand-in. Each case
// prints one job, stops the program as the case says, starts it again on the
// same HOME, has the back end send the job once more (as it does for a job it
// has no outcome of), and then a later job, by which the repeat would have
// printed. Printed per case: how often the job was printed, and the reports
// the back end heard of it, in order (failed* is the failure that asks the
// operator to check the printer).
//   node bench/print_kill/run.mjs [kills|clock ...]   (default: both)
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crashProgram, fileAppears, programPath, shiftedClock } from '../../tests/e2e/host/harness.js';
import { dispatchOrder, pairThroughScreen, startRoad } from '../../tests/e2e/host/print_road_support.js';

const INTERRUPTED = 'توقف البرنامج أثناء طباعة هذا الطلب. تحقق من الطابعة قبل إعادة الطباعة، فقد تكون النسخة طُبعت.';
const DELAYS = [0, 50, 150, 500];
const asked = process.argv.slice(2);
const runs = (name) => asked.length === 0 || asked.includes(name);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const met = { good: 0, all: 0 };

const clockDir = mkdtempSync(join(tmpdir(), 'kalvo-bench-clock-'));
const clock = shiftedClock(clockDir);
const road = await startRoad({ restartable: true, host: { program: clock.wrap(programPath()) } });
const { dev } = road;
await pairThroughScreen(road);
const token = (await dev.requests((e) => !!e.headers['x-device-token'])).at(-1).headers['x-device-token'];

const mark = async () => (await dev.journal()).seq;
const printsOf = (jobId) => road.printed().filter((f) => f.endsWith(`-kalvo_${jobId}.pdf`)).length;
const reportsOf = async (jobId) => (await dev.received((e) => e.payload?.print_job_id === jobId && e.type?.startsWith('print.')))
  .map((e) => (e.type === 'print.failed' ? (e.payload.reason_message === INTERRUPTED ? 'failed*' : 'failed') : 'completed'));

async function sendJob(name) {
  const since = await mark();
  const { order } = await dev.injectOrder({ customer_name: name }, { announce: false });
  await dispatchOrder(road, token, order.id);
  return (await dev.waitFor('sent', (e) => e.type === 'print.dispatch' && e.payload.order_id === order.id, { since, timeoutMs: 60_000 })).payload;
}

// The moment the back end has heard the job's report; polled, so a few ms late.
async function reportArrives(jobId, since) {
  for (const end = Date.now() + 60_000; Date.now() < end; await sleep(2)) {
    const { received } = await dev.journal(since);
    if (received.some((e) => e.type?.startsWith('print.') && e.payload?.print_job_id === jobId)) return;
  }
  throw new Error(`no report of ${jobId}`);
}

async function restartAndResend(jobId) {
  const since = await mark();
  await road.restart();
  await dev.waitFor('received', { type: 'device.hello' }, { since, timeoutMs: 60_000 });
  await dev.resendJob(jobId);
  const marker = await sendJob('علامة');
  await dev.waitFor('received', (e) => e.type === 'print.completed' && e.payload.print_job_id === marker.print_job_id, { since, timeoutMs: 60_000 });
}

// A case that cannot finish (a report that never comes) is counted as not met.
async function attempt(label, run) {
  try {
    await run();
  } catch (err) {
    met.all += 1;
    console.log(`${label.padEnd(34)} ${err.message}   <- not met`);
  }
}

async function line(label, jobId) {
  const reports = await reportsOf(jobId);
  const prints = printsOf(jobId);
  // printed once, reported, and never two different outcomes
  const good = prints === 1 && reports.length > 0 && new Set(reports).size === 1;
  met.all += 1;
  if (good) met.good += 1;
  console.log(`${label.padEnd(34)} prints ${prints}   reports ${reports.join(' ') || '—'}${good ? '' : '   <- not met'}`);
}

if (runs('kills')) {
  console.log('killed with the web and network processes (SIGKILL), restarted, job sent again:');
  for (const after of ['paper', 'report']) {
    for (const delay of DELAYS) {
      const label = `${delay} ms after the ${after === 'paper' ? 'paper' : 'report went'}`;
      await attempt(label, async () => {
        const since = await mark();
        const job = await sendJob(`${after} +${delay}`);
        if (after === 'paper') await fileAppears(road.printedDir, (name) => name.endsWith(`-kalvo_${job.print_job_id}.pdf`));
        else await reportArrives(job.print_job_id, since);
        await crashProgram(road.app, { afterMs: delay });
        await restartAndResend(job.print_job_id);
        await line(label, job.print_job_id);
      });
    }
  }
}

if (runs('clock')) {
  console.log('the clock moved by 30 days:');
  await attempt('started 30 days behind', async () => {
    // started 30 days behind, with the job's report still waiting
    road.scenario({ delayMs: 1500 });
    const job = await sendJob('behind');
    for (const end = Date.now() + 60_000; !road.workerRequests().some((r) => r.filePath?.endsWith(`kalvo_${job.print_job_id}.pdf`)); await sleep(50)) {
      if (Date.now() > end) throw new Error('no print request');
    }
    await dev.realtimeDown();
    await fileAppears(road.printedDir, (name) => name.endsWith(`-kalvo_${job.print_job_id}.pdf`));
    await sleep(1000);
    await crashProgram(road.app);
    road.scenario();
    clock.set(-30);
    await dev.realtimeUp();
    await restartAndResend(job.print_job_id);
    await line('started 30 days behind', job.print_job_id);
  });
  await attempt('moved 30 days forward running', async () => {
    // moved 30 days forward while running, then another job, the repeat, a restart
    clock.set(0);
    await road.restart();
    const job = await sendJob('forward');
    await reportArrives(job.print_job_id, 0);
    clock.set(30);
    await clock.settled();
    let since = await mark();
    const later = await sendJob('after the jump');
    await reportArrives(later.print_job_id, since);
    since = await mark();
    await dev.resendJob(job.print_job_id);
    await reportArrives(job.print_job_id, since);
    await restartAndResend(job.print_job_id);
    await line('moved 30 days forward running', job.print_job_id);
  });
  clock.set(0);
}

console.log(`cases met: ${met.good} of ${met.all}`);
await road.close();
rmSync(clockDir, { recursive: true, force: true });
