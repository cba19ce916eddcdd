// The main road in the real program: an order is announced, previewed and
// confirmed; the print job comes over the realtime channel, is downloaded,
// stored and printed by the (simulated) worker exactly once, and reported back.
// e2e: takes long (started first by tests/e2e/run_files.mjs)
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { click, dispatchOrder, pairThroughScreen, READY_PRINTERS, startRoad, toastTitles, watchNotifications } from './print_road_support.js';

const NOT_READY = 'الطابعة المحددة غير جاهزة أو غير متصلة. اختر طابعة أخرى من إعدادات Windows.';

describe('print road in the host', { timeout: 240_000 }, () => {
  let road;
  let dev;
  let app;
  let token;
  let notifications;

  const served = async (url) => Buffer.from(await (await fetch(url)).arrayBuffer());
  const jobFor = async (orderId, since) => dev.waitFor('sent', (e) => e.type === 'print.dispatch' && e.payload.order_id === orderId, { since, timeoutMs: 20000 });
  const reportFor = async (type, jobId, since) => dev.waitFor('received', (e) => e.type === type && e.payload.print_job_id === jobId, { since, timeoutMs: 30000 });
  const mark = async () => (await dev.journal()).seq;

  before(async () => {
    road = await startRoad();
    ({ dev, app } = road);
    await pairThroughScreen(road);
    token = (await dev.requests((e) => !!e.headers['x-device-token'])).at(-1).headers['x-device-token'];
    notifications = await watchNotifications(road);
  });
  after(async () => {
    notifications?.stop();
    await road?.close();
  });

  test('announce, preview, confirm, print once, report and show the new state', async () => {
    const hello = await dev.waitFor('received', { type: 'device.hello' });
    assert.equal(hello.payload.app_version, '0.2.11');
    const sync = await dev.waitFor('received', { type: 'printer.sync' });
    assert.deepEqual(sync.payload.printers.map((p) => [p.os_name, p.status]), READY_PRINTERS.map((p) => [p.id, 'online']));

    const since = await mark();
    const { order } = await dev.injectOrder({ customer_name: 'عميل الطريق' });
    await app.waitFor(`return [...document.querySelectorAll('.toast-card--success .toast-card__title')].some((e) => e.textContent.includes('طلب جديد'))`);
    const title = `طلب جديد #${order.order_number.replace(/^#/, '')}`;
    for (let i = 0; !notifications.titles().includes(title); i++) {
      assert.ok(i < 200, `no desktop notification "${title}"`);
      await new Promise((r) => setTimeout(r, 100));
    }

    await click(app, `tr[data-order-id="${order.id}"]`);
    await click(app, '.order-panel__action', 'معاينة ثم');
    await app.waitFor('return !!document.querySelector("[role=dialog] #file-preview-title")');
    await click(app, '.doc-preview__footer button', 'تأكيد الطباعة');

    await dev.waitFor('requests', { method: 'POST', path: `/api/v1/shop/orders/${order.id}/dispatch` }, { since });
    const job = await jobFor(order.id, since);
    const done = await reportFor('print.completed', job.payload.print_job_id, since);
    assert.deepEqual(done.problems, []);
    assert.deepEqual(done.payload, { print_job_id: job.payload.print_job_id, order_id: order.id, pages_printed: null, printer_os_name: null });

    const document = await served(job.payload.document_url);
    const stored = join(app.dataDir, 'print-jobs', `kalvo_${job.payload.print_job_id}.pdf`);
    assert.ok(existsSync(stored), stored);
    const storedBytes = readFileSync(stored);
    const firstDiff = storedBytes.findIndex((b, i) => b !== document[i]);
    assert.ok(storedBytes.equals(document), `stored ${storedBytes.length} bytes, served ${document.length}, first difference at ${firstDiff}`);
    const printed = road.printed().filter((f) => f.endsWith(`kalvo_${job.payload.print_job_id}.pdf`));
    assert.equal(printed.length, 1);
    assert.ok(readFileSync(join(road.printedDir, printed[0])).equals(document));
    const printRequest = road.workerRequests().find((r) => r.cmd === 'print.document');
    assert.equal(printRequest.printerId, 'sim-laser');

    await app.waitFor(`return document.querySelector('tr[data-order-id="${order.id}"]')?.textContent.includes('جاهز للاستلام')`);
  });

  test('the same job dispatched twice prints once and answers the repeat with its outcome', async () => {
    const since = await mark();
    const { order } = await dev.injectOrder({ customer_name: 'مرتان' });
    await dispatchOrder(road, token, order.id);
    const job = await jobFor(order.id, since);
    await reportFor('print.completed', job.payload.print_job_id, since);
    const again = await mark();
    await dev.resendJob(job.payload.print_job_id);
    await dev.waitFor('sent', (e) => e.type === 'print.dispatch' && e.payload.print_job_id === job.payload.print_job_id, { since: again });
    // A later job is the point by which the repeat would have printed.
    const { order: marker } = await dev.injectOrder({ customer_name: 'علامة' });
    await dispatchOrder(road, token, marker.id);
    const markerJob = await jobFor(marker.id, again);
    await reportFor('print.completed', markerJob.payload.print_job_id, again);
    // the back end sends a job again when it has no outcome of it: it gets the outcome again
    const reports = await dev.received((e) => e.payload?.print_job_id === job.payload.print_job_id && e.type.startsWith('print.'));
    assert.deepEqual(reports.map((r) => r.type), ['print.completed', 'print.completed']);
    assert.equal(road.printed().filter((f) => f.endsWith(`kalvo_${job.payload.print_job_id}.pdf`)).length, 1);
  });

  test('a worker failure is reported with its text and a danger toast; a later dispatch prints', async () => {
    const failure = 'نفد الورق في الطابعة';
    road.scenario({ fail: { 'print.document': failure } });
    const since = await mark();
    const { order } = await dev.injectOrder({ customer_name: 'فشل' });
    await dispatchOrder(road, token, order.id);
    const job = await jobFor(order.id, since);
    const failed = await reportFor('print.failed', job.payload.print_job_id, since);
    assert.equal(failed.payload.reason_code, 'print_error');
    assert.ok(failed.payload.reason_message.includes(failure), failed.payload.reason_message);
    assert.ok(/[\u0600-\u06ff]/.test(failed.payload.reason_message));
    await app.waitFor(`return [...document.querySelectorAll('.toast-card--danger .toast-card__detail')].some((e) => e.textContent.includes(${JSON.stringify(failure)}))`);
    assert.ok((await toastTitles(app, 'danger')).includes('فشلت الطباعة'));

    road.scenario();
    const retry = await mark();
    await dev.resendJob(job.payload.print_job_id);
    await reportFor('print.completed', job.payload.print_job_id, retry);
  });

  test('a requested printer that is offline fails with the not-ready text', async () => {
    road.scenario({ printers: [...READY_PRINTERS, { ...READY_PRINTERS[1], id: 'sim-off', name: 'Off', status: 'offline' }] });
    const since = await mark();
    const { order } = await dev.injectOrder({ customer_name: 'غير جاهزة', printer_os_name: 'sim-off' });
    await dispatchOrder(road, token, order.id);
    const job = await jobFor(order.id, since);
    const failed = await reportFor('print.failed', job.payload.print_job_id, since);
    assert.equal(failed.payload.reason_message, NOT_READY);
    road.scenario();
  });

  test('a document outside the HTTP scope is refused before any byte is downloaded', async () => {
    const hits = [];
    const outside = createServer((req, res) => {
      hits.push(req.url);
      res.end('%PDF-1.4');
    });
    await new Promise((r) => outside.listen(0, '127.0.0.1', r));
    try {
      await dev.setDocument({ url: `http://127.0.0.1:${outside.address().port}/doc.pdf` });
      const since = await mark();
      const { order } = await dev.injectOrder({ customer_name: 'خارج النطاق' });
      await dispatchOrder(road, token, order.id);
      const job = await jobFor(order.id, since);
      const failed = await reportFor('print.failed', job.payload.print_job_id, since);
      assert.ok(failed.payload.reason_message.length > 0);
      assert.deepEqual(hits, []);
      assert.ok(!existsSync(join(app.dataDir, 'print-jobs', `kalvo_${job.payload.print_job_id}.pdf`)));
    } finally {
      await dev.setDocument({ url: null });
      outside.close();
    }
  });

  test('a document answered with status 200 that is empty or a web page is not printed and fails the job', async () => {
    const cases = [['empty', 'وصل ملف الطباعة فارغاً، فلم يُطبع.'], ['html', 'وصلت صفحة ويب بدلاً من ملف الطباعة، فلم يُطبع.']];
    try {
      for (const [body, text] of cases) {
        await dev.setDocument({ body });
        const since = await mark();
        const { order } = await dev.injectOrder({ customer_name: `مستند ${body}` }, { announce: false });
        await dispatchOrder(road, token, order.id);
        const job = await jobFor(order.id, since);
        const failed = await reportFor('print.failed', job.payload.print_job_id, since);
        assert.equal(failed.payload.reason_message, text);
        assert.equal(road.printed().filter((f) => f.endsWith(`kalvo_${job.payload.print_job_id}.pdf`)).length, 0);
        assert.deepEqual(await dev.received((e) => e.type === 'print.completed' && e.payload.print_job_id === job.payload.print_job_id), []);
      }
    } finally {
      await dev.setDocument({ body: null });
    }
  });

  test('realtime down and back up sends a fresh hello and printer list', async () => {
    const since = await mark();
    await dev.realtimeDown();
    await dev.waitFor('connections', { event: 'disconnect' }, { since });
    await dev.realtimeUp();
    await dev.waitFor('received', { type: 'device.hello' }, { since, timeoutMs: 40000 });
    const sync = await dev.waitFor('received', { type: 'printer.sync' }, { since, timeoutMs: 40000 });
    assert.equal(sync.payload.printers.length, READY_PRINTERS.length);
  });
});

// The program killed at the printer, and between the print and its report:
// after the restart the job is printed no second time, and the back end
// hears of it (a failure that asks to check the printer, or the completion).
describe('print road across a kill of the program', { timeout: 300_000 }, () => {
  const CHECK_PRINTER = 'توقف البرنامج أثناء طباعة هذا الطلب. تحقق من الطابعة قبل إعادة الطباعة، فقد تكون النسخة طُبعت.';
  let road;
  let dev;
  let token;

  before(async () => {
    road = await startRoad({ restartable: true });
    dev = road.dev;
    await pairThroughScreen(road);
    token = (await dev.requests((e) => !!e.headers['x-device-token'])).at(-1).headers['x-device-token'];
  });
  after(async () => {
    await road?.close();
  });

  const mark = async () => (await dev.journal()).seq;
  const printsOf = (jobId) => road.printed().filter((f) => f.endsWith(`kalvo_${jobId}.pdf`)).length;
  const reportsOf = async (jobId) => (await dev.received((e) => e.payload?.print_job_id === jobId && e.type?.startsWith('print.')))
    .map((e) => [e.type, e.payload.reason_message ?? null]);
  const until = async (what, check, timeoutMs = 30_000) => {
    const end = Date.now() + timeoutMs;
    while (!(await check())) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  // `atHello` runs as soon as the restarted program has said hello, while
  // what it showed on connecting is still on screen.
  const restartAndResend = async (jobId, atHello = async () => {}) => {
    const since = await mark();
    await road.restart();
    await dev.waitFor('received', { type: 'device.hello' }, { since, timeoutMs: 60_000 });
    await atHello();
    // what the back end does for a job it has no outcome of, and once more for good measure
    await dev.resendJob(jobId);
    await dev.waitFor('received', (e) => e.type?.startsWith('print.') && e.payload.print_job_id === jobId, { since, timeoutMs: 30_000 });
    const marker = (await dev.injectOrder({ customer_name: 'علامة' }, { announce: false })).order;
    await dispatchOrder(road, token, marker.id);
    const markerJob = await dev.waitFor('sent', (e) => e.type === 'print.dispatch' && e.payload.order_id === marker.id, { since });
    await dev.waitFor('received', (e) => e.type === 'print.completed' && e.payload.print_job_id === markerJob.payload.print_job_id, { since, timeoutMs: 30_000 });
  };

  test('killed while the worker prints: printed once, reported failed with a text to check the printer', async () => {
    road.scenario({ delayMs: 4000 });
    const since = await mark();
    const { order } = await dev.injectOrder({ customer_name: 'انقطاع' }, { announce: false });
    await dispatchOrder(road, token, order.id);
    const job = (await dev.waitFor('sent', (e) => e.type === 'print.dispatch' && e.payload.order_id === order.id, { since })).payload;
    await until('the print request', () => road.workerRequests().some((r) => r.cmd === 'print.document' && r.filePath.endsWith(`kalvo_${job.print_job_id}.pdf`)), 40_000);
    await road.kill();
    await until('the worker to finish its copy', () => printsOf(job.print_job_id) === 1);
    road.scenario();
    // the failure card lasts 7 s: looked for at once, not after the repeat
    await restartAndResend(job.print_job_id, () => road.app.waitFor(`return [...document.querySelectorAll('.toast-card--danger .toast-card__detail')].some((e) => e.textContent.includes(${JSON.stringify(CHECK_PRINTER)}))`, 30_000));
    assert.equal(printsOf(job.print_job_id), 1);
    const reports = await reportsOf(job.print_job_id);
    assert.ok(reports.length >= 1);
    assert.deepEqual([...new Set(reports.map(String))], [String(['print.failed', CHECK_PRINTER])]);
  });

  test('killed after the print, before its report could go: printed once, reported completed after the restart', async () => {
    const since = await mark();
    const { order } = await dev.injectOrder({ customer_name: 'بلا تقرير' }, { announce: false });
    road.scenario({ delayMs: 1500 });
    await dispatchOrder(road, token, order.id);
    const job = (await dev.waitFor('sent', (e) => e.type === 'print.dispatch' && e.payload.order_id === order.id, { since })).payload;
    await until('the print request', () => road.workerRequests().some((r) => r.cmd === 'print.document' && r.filePath.endsWith(`kalvo_${job.print_job_id}.pdf`)), 40_000);
    await dev.realtimeDown();
    await until('the print', () => printsOf(job.print_job_id) === 1);
    // The kill comes only once the outcome is on the disk. Keeping it takes the
    // worker's exit, the answer's way back to the page and two flushes to the
    // disk, which a loaded machine's disk may hold up: as long as the
    // worker's own exchange may take, and more.
    // What the ledger last held of the job, for the message if it never completes.
    let seen = 'no ledger file';
    await until('the outcome in the ledger', () => {
      try {
        const entry = JSON.parse(readFileSync(join(road.app.dataDir, 'print-ledger.json'), 'utf8'))
          .find((e) => e.print_job_id === job.print_job_id);
        seen = entry ? `phase ${entry.phase}` : 'no entry of the job';
        return entry?.phase === 'completed';
      } catch (err) {
        seen = err.code === 'ENOENT' ? 'no ledger file' : `an unreadable ledger (${err.message})`;
        return false;
      }
    }, 60_000).catch((err) => {
      throw new Error(`${err.message}: the ledger holds ${seen}`);
    });
    await road.kill();
    road.scenario();
    await dev.realtimeUp();
    assert.deepEqual(await reportsOf(job.print_job_id), []);
    await restartAndResend(job.print_job_id);
    assert.equal(printsOf(job.print_job_id), 1);
    const reports = await reportsOf(job.print_job_id);
    assert.deepEqual([...new Set(reports.map((r) => r[0]))], ['print.completed']);
  });
});
