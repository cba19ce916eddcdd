// The print road when the computer stops as it really does: the program
// killed with its web and network processes right after the paper is out or
// right after its report went, and its clock moved by 30 days. After each
// restart the back end sends the job again, as it does for a job it has no
// outcome of: the job is never printed a second time, and the back end never
// hears two different outcomes of it.
// e2e: takes long (started first by tests/e2e/run_files.mjs)
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { crashProgram, fileAppears, programPath, shiftedClock } from './harness.js';
import { dispatchOrder, pairThroughScreen, startRoad } from './print_road_support.js';

const CHECK_PRINTER = 'توقف البرنامج أثناء طباعة هذا الطلب. تحقق من الطابعة قبل إعادة الطباعة، فقد تكون النسخة طُبعت.';

describe('print road across crashes and clock jumps', { timeout: 600_000 }, () => {
  let road;
  let dev;
  let token;
  let clock;
  const clockDir = mkdtempSync(join(tmpdir(), 'kalvo-clock-'));

  before(async () => {
    clock = shiftedClock(clockDir);
    road = await startRoad({ restartable: true, host: { program: clock.wrap(programPath()) } });
    dev = road.dev;
    await pairThroughScreen(road);
    token = (await dev.requests((e) => !!e.headers['x-device-token'])).at(-1).headers['x-device-token'];
  });
  after(async () => {
    await road?.close();
    rmSync(clockDir, { recursive: true, force: true });
  });

  const DAY = 24 * 60 * 60 * 1000;
  const mark = async () => (await dev.journal()).seq;
  const ledgerPhase = (jobId) => {
    try {
      return JSON.parse(readFileSync(join(road.app.dataDir, 'print-ledger.json'), 'utf8')).find((e) => e.print_job_id === jobId)?.phase;
    } catch {
      return undefined;
    }
  };
  const until = async (what, check, timeoutMs = 60_000) => {
    const end = Date.now() + timeoutMs;
    while (!(await check())) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  const printsOf = (jobId) => road.printed().filter((f) => f.endsWith(`kalvo_${jobId}.pdf`)).length;
  const reportsOf = async (jobId) => (await dev.received((e) => e.payload?.print_job_id === jobId && e.type?.startsWith('print.')))
    .map((e) => [e.type, e.payload.reason_message ?? null]);
  const sendJob = async (name) => {
    const since = await mark();
    const { order } = await dev.injectOrder({ customer_name: name }, { announce: false });
    await dispatchOrder(road, token, order.id);
    return (await dev.waitFor('sent', (e) => e.type === 'print.dispatch' && e.payload.order_id === order.id, { since })).payload;
  };
  const reported = (jobId, since) => dev.waitFor('received', (e) => e.type?.startsWith('print.') && e.payload.print_job_id === jobId, { since, timeoutMs: 60_000 });
  // The back end's repeat after a restart, then a later job as the point by
  // which the repeat would have printed.
  const restartAndResend = async (jobId) => {
    const since = await mark();
    await road.restart();
    await dev.waitFor('received', { type: 'device.hello' }, { since, timeoutMs: 60_000 });
    // Once the line reads online the channel is the one the program keeps: a
    // connection it opens again when the back end is found reachable after a
    // failed first check would take a repeat sent before it away with it.
    await road.app.waitFor('return document.querySelector(".conn-line")?.getAttribute("aria-label")?.startsWith("متصل")');
    await dev.resendJob(jobId);
    await reported(jobId, since);
    const marker = await sendJob('علامة');
    await dev.waitFor('received', (e) => e.type === 'print.completed' && e.payload.print_job_id === marker.print_job_id, { since, timeoutMs: 60_000 });
  };

  test('killed with its web processes the moment the paper is out: printed once, reported one way only', async () => {
    const job = await sendJob('انقطاع عند الورقة');
    await fileAppears(road.printedDir, (name) => name.endsWith(`kalvo_${job.print_job_id}.pdf`));
    await crashProgram(road.app);
    await restartAndResend(job.print_job_id);
    assert.equal(printsOf(job.print_job_id), 1);
    const kinds = [...new Set((await reportsOf(job.print_job_id)).map(String))];
    // the record said "at the printer" (a failure that asks to check the printer) or,
    // had its answer been kept in time, "completed": never both
    assert.equal(kinds.length, 1, JSON.stringify(kinds));
    assert.ok([String(['print.failed', CHECK_PRINTER]), String(['print.completed', null])].includes(kinds[0]), kinds[0]);
  });

  test('killed with its web processes the moment its report went: no contradicting report after the restart', async () => {
    const since = await mark();
    const job = await sendJob('انقطاع بعد التقرير');
    await dev.waitFor('received', (e) => e.type === 'print.completed' && e.payload.print_job_id === job.print_job_id, { since, timeoutMs: 60_000 });
    await crashProgram(road.app);
    await restartAndResend(job.print_job_id);
    assert.equal(printsOf(job.print_job_id), 1);
    assert.deepEqual([...new Set((await reportsOf(job.print_job_id)).map((r) => r[0]))], ['print.completed']);
  });

  test('a restart with the clock 30 days behind forgets no printed job and no waiting report', async () => {
    road.scenario({ delayMs: 2000 });
    const job = await sendJob('ساعة متأخرة');
    await until('the print request', () => road.workerRequests().some((r) => r.cmd === 'print.document' && r.filePath.endsWith(`kalvo_${job.print_job_id}.pdf`)));
    // printed while its report cannot go: the report waits in the ledger
    await dev.realtimeDown();
    await until('the job\'s outcome in the ledger', () => ledgerPhase(job.print_job_id) === 'completed');
    await crashProgram(road.app);
    road.scenario();
    clock.set(-30);
    await dev.realtimeUp();
    assert.deepEqual(await reportsOf(job.print_job_id), []);
    await restartAndResend(job.print_job_id);
    assert.ok(await road.app.execute('return Date.now()') < Date.now() - 29 * DAY, 'the program runs 30 days behind');
    assert.equal(printsOf(job.print_job_id), 1);
    assert.deepEqual([...new Set((await reportsOf(job.print_job_id)).map((r) => r[0]))], ['print.completed']);
  });

  test('a clock moved 30 days forward while running forgets no printed job', async () => {
    clock.set(0);
    await road.restart();
    let since = await mark();
    const first = await sendJob('قبل تقديم الساعة');
    await reported(first.print_job_id, since);
    clock.set(30);
    await clock.settled();
    assert.ok(await road.app.execute('return Date.now()') > Date.now() + 29 * DAY, 'the program runs 30 days ahead');
    // a later job writes the ledger under the new date
    since = await mark();
    const later = await sendJob('بعد تقديم الساعة');
    await reported(later.print_job_id, since);
    since = await mark();
    await dev.resendJob(first.print_job_id);
    await reported(first.print_job_id, since);
    await restartAndResend(first.print_job_id);
    assert.equal(printsOf(first.print_job_id), 1);
    assert.deepEqual((await reportsOf(first.print_job_id)).map((r) => r[0]), ['print.completed', 'print.completed', 'print.completed']);
    clock.set(0);
  });
});
