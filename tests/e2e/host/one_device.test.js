// One device, always listening: a second start of the program hands over to
// the running copy and ends before it connects anywhere (two copies read the
// same token and would print every job twice), and a disconnection that the
// back end orders is followed by a new connection while the sidebar's
// connection line tells the truth.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { runningCopy, startSecondCopy } from './harness.js';
import { dispatchOrder, pairThroughScreen, startRoad } from './print_road_support.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('one device, always listening', { timeout: 300_000 }, () => {
  let road;
  let dev;
  let app;
  let token;
  let device;

  const mark = async () => (await dev.journal()).seq;
  const printsOf = (jobId) => road.printed().filter((f) => f.endsWith(`kalvo_${jobId}.pdf`)).length;
  // The device's channel up at the stand-in (after a flapping channel it may
  // still be on its way back).
  async function connected() {
    for (let i = 0; !(await dev.state()).devices.find((d) => d.id === device.id)?.connections; i++) {
      assert.ok(i < 600, 'the device never connected');
      await sleep(100);
    }
  }
  const lineText = () => app.execute('return document.querySelector(".conn-line")?.getAttribute("aria-label") ?? null');

  // Jobs for `count` new orders; resolves with their job ids once each has a report.
  async function printJobs(count, since, name) {
    const orders = [];
    for (let i = 0; i < count; i++) orders.push((await dev.injectOrder({ customer_name: `${name} ${i + 1}` }, { announce: false })).order);
    await Promise.all(orders.map((o) => dispatchOrder(road, token, o.id)));
    const jobIds = (await dev.state()).jobs.filter((j) => orders.some((o) => o.id === j.order_id) && j.status !== 'superseded')
      .map((j) => j.print_job_id);
    assert.equal(jobIds.length, count);
    for (const id of jobIds) {
      await dev.waitFor('received', (e) => e.type.startsWith('print.') && e.payload.print_job_id === id, { since, timeoutMs: 90_000 });
    }
    return jobIds;
  }

  before(async () => {
    road = await startRoad();
    ({ dev, app } = road);
    device = await pairThroughScreen(road);
    token = (await dev.requests((e) => !!e.headers['x-device-token'])).at(-1).headers['x-device-token'];
    await dev.waitFor('received', { type: 'device.hello' }, { timeoutMs: 30_000 });
    await app.waitFor('return document.querySelector(".conn-line")?.getAttribute("aria-label")?.startsWith("متصل")', 30_000);
  });
  after(async () => {
    await dev?.steady().catch(() => {});
    await road?.close();
  });

  test('a second start brings the running window to the front and ends before it connects anywhere', async (t) => {
    const first = runningCopy(app);
    const x = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: first.env.DISPLAY } }).toString().trim();
    // The window taken off the screen first, so that bringing it back shows.
    for (const window of x('search', '--onlyvisible', '--pid', String(first.pid), '--name', '.').split('\n')) {
      x('windowunmap', '--sync', window);
    }
    await app.waitFor('return document.visibilityState === "hidden"');
    const since = await mark();
    // The first copy stopped outright, as a print holds its main thread
    // (up to the worker's 45 s): the second start may not wait for it.
    process.kill(first.pid, 'SIGSTOP');
    let second;
    try {
      second = await startSecondCopy(app, { timeoutMs: 120_000 });
    } finally {
      process.kill(first.pid, 'SIGCONT');
    }
    t.diagnostic(`the second copy ended after ${second.ms} ms with code ${second.code}, the first copy stopped meanwhile`);
    assert.equal(second.killed, false, `the second copy was still running at the limit\n${second.output}`);
    assert.equal(second.code, 0, second.output);

    await app.waitFor('return document.visibilityState === "visible"', 60_000);
    assert.equal(runningCopy(app)?.pid, first.pid, 'the first copy still runs');
    // Never two connections as this device at once (the first copy's own
    // may have been dropped and made again while it was stopped).
    let open = 1;
    for (const e of await dev.connections((c) => c.seq > since && c.device_id === device.id)) {
      open += e.event === 'connect' ? 1 : e.event === 'disconnect' ? -1 : 0;
      assert.ok(open <= 1, 'a second connection as this device');
    }

    // The first copy works on: one job, printed once.
    const [jobId] = await printJobs(1, since, 'بعد النسخة الثانية');
    assert.equal(printsOf(jobId), 1);
  });

  test('second starts on a flapping channel: every job printed once', async (t) => {
    const since = await mark();
    await dev.flap({ down_ms: 1500, up_ms: 2000 });
    const seconds = [];
    const starting = (async () => {
      for (let i = 0; i < 3; i++) seconds.push(await startSecondCopy(app));
    })();
    const jobIds = await printJobs(8, since, 'وميض');
    await starting;
    await dev.steady();
    assert.deepEqual(seconds.map((s) => s.code), [0, 0, 0], seconds.map((s) => s.output).join('\n'));
    const prints = jobIds.map(printsOf);
    const completed = [];
    for (const id of jobIds) {
      completed.push((await dev.received((e) => e.seq > since && e.type === 'print.completed' && e.payload.print_job_id === id)).length);
    }
    t.diagnostic(`prints per job: ${prints.join(' ')}; completion reports per job: ${completed.join(' ')}`);
    assert.deepEqual(prints, jobIds.map(() => 1));
  });

  test('a disconnection ordered by the server is followed by a new connection; the line reads offline meanwhile', async (t) => {
    await connected();
    await app.waitFor('return document.querySelector(".conn-line")?.getAttribute("aria-label")?.startsWith("متصل")');
    // Every text the connection line shows from here on.
    await app.execute(`
      window.__lineTexts = [];
      const line = document.querySelector('.conn-line');
      window.__lineWatch = new MutationObserver(() => window.__lineTexts.push(document.querySelector('.conn-line')?.getAttribute('aria-label')));
      window.__lineWatch.observe(line.parentNode, { subtree: true, attributes: true, childList: true });`);
    const since = await mark();
    const kicked = Date.now();
    await dev.kick(device.id);
    const gone = await dev.waitFor('connections', { event: 'disconnect' }, { since, timeoutMs: 10_000 });
    const back = await dev.waitFor('connections', { event: 'connect' }, { since, timeoutMs: 30_000 });
    t.diagnostic(`connected again ${Date.parse(back.at) - kicked} ms after the server's disconnection (${gone.reason})`);
    await dev.waitFor('received', { type: 'device.hello' }, { since, timeoutMs: 30_000 });

    await app.waitFor('return document.querySelector(".conn-line")?.getAttribute("aria-label")?.startsWith("متصل")');
    const texts = await app.execute('window.__lineWatch.disconnect(); return window.__lineTexts');
    assert.ok(texts.includes('غير متصل'), `the line never read offline: ${JSON.stringify(texts)}`);

    // Jobs reach the device again.
    const [jobId] = await printJobs(1, since, 'بعد الفصل');
    assert.equal(printsOf(jobId), 1);
  });

  test('a revoked device is disconnected and not let in again; the line reads offline', async () => {
    await connected();
    const since = await mark();
    await dev.revoke(device.id);
    // Refused at its next handshake, or signed out to pairing first when a
    // REST call of the page met the refusal before the channel tried again:
    // either way it is not let in.
    for (const deadline = Date.now() + 60_000; ; await sleep(200)) {
      const refused = await dev.connections((e) => e.seq > since && e.event === 'refused' && e.reason === 'device revoked');
      if (refused.length || (await app.execute('return !!document.querySelector(".pairing__form")'))) break;
      assert.ok(Date.now() < deadline, 'the revoked device was neither refused nor signed out within 60 s');
    }
    for (let i = 0; (await lineText()) !== 'غير متصل' && (await lineText()) !== null; i++) {
      assert.ok(i < 200, `the line still reads ${await lineText()}`);
      await sleep(100);
    }
    assert.equal((await dev.connections((e) => e.seq > since && e.event === 'connect')).length, 0);
  });
});
