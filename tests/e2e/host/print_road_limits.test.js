// What a broken or hostile back end can put in a print job, in the real
// program: copies out of range, a printer that is a network path, two job ids
// that the host would store under one file name, and a document that never
// ends. None of them prints what it should not or grows the program unbounded.
// e2e: takes long (started first by tests/e2e/run_files.mjs)
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { dispatchOrder, pairThroughScreen, startRoad } from './print_road_support.js';

const NOT_READY = 'الطابعة المحددة غير جاهزة أو غير متصلة. اختر طابعة أخرى من إعدادات Windows.';
const BAD_COPIES = 'عدد النسخ في مهمة الطباعة غير صالح، فلم يُطبع شيء. المسموح عدد صحيح من 1 إلى 9999.';
const DOWNLOAD_FAILED = 'تعذر تحميل ملف الطباعة';
const STORE_BOUND = 256 * 1024 * 1024;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Peak resident memory (kB) of the program's web processes, found by the HOME they run with.
function webProcessPeakKb(home) {
  let peak = 0;
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (!readlinkSync(`/proc/${pid}/exe`).endsWith('/WebKitWebProcess')) continue;
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) continue;
      const hwm = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (hwm) peak = Math.max(peak, Number(hwm[1]));
    } catch { /* gone, or not ours */ }
  }
  return peak;
}

describe('print road limits in the host', { timeout: 400_000 }, () => {
  let road;
  let dev;
  let token;

  const mark = async () => (await dev.journal()).seq;
  const jobFor = async (orderId, since) =>
    (await dev.waitFor('sent', (e) => e.type === 'print.dispatch' && e.payload.order_id === orderId, { since, timeoutMs: 20_000 })).payload;
  const reportFor = async (type, jobId, since, timeoutMs = 30_000) =>
    dev.waitFor('received', (e) => e.type === type && e.payload.print_job_id === jobId, { since, timeoutMs });
  const printRequests = () => road.workerRequests().filter((r) => r.cmd === 'print.document');
  const dispatched = async (fields) => {
    const since = await mark();
    const { order } = await dev.injectOrder(fields, { announce: false });
    await dispatchOrder(road, token, order.id);
    return { since, job: await jobFor(order.id, since) };
  };

  before(async () => {
    road = await startRoad();
    dev = road.dev;
    await pairThroughScreen(road);
    token = (await dev.requests((e) => !!e.headers['x-device-token'])).at(-1).headers['x-device-token'];
  });
  after(async () => {
    await road?.close();
  });

  test('copies that are not a whole number from 1 to 9999 fail the job before anything is fetched or printed', async () => {
    const item = { filename: 'copies.pdf', mime_type: 'application/pdf', page_count: 1, color_mode: 'bw', paper_size: 'A4', sides: 'single' };
    for (const copies of [0, -5, 10_000, 2_147_483_647]) {
      const before = printRequests().length;
      const { since, job } = await dispatched({ customer_name: `نسخ ${copies}`, items: [{ ...item, copies }] });
      const failed = await reportFor('print.failed', job.print_job_id, since);
      assert.equal(failed.payload.reason_message, BAD_COPIES, `copies ${copies}`);
      assert.equal(printRequests().length, before);
      assert.deepEqual(await dev.requests((r) => r.seq > since && r.path.startsWith('/files/jobs/')), []);
    }
    const { since, job } = await dispatched({ customer_name: 'نسخ كثيرة', items: [{ ...item, copies: 9_999 }] });
    await reportFor('print.completed', job.print_job_id, since);
    assert.equal(printRequests().at(-1).copies, 9_999);
  });

  test('a requested printer that the worker never listed and that names a network path fails as not ready', async () => {
    for (const printer of ['\\\\10.0.0.66\\HP-Finance', '//10.0.0.66/HP-Finance']) {
      const before = printRequests().length;
      const { since, job } = await dispatched({ customer_name: 'طابعة شبكة', printer_os_name: printer });
      const failed = await reportFor('print.failed', job.print_job_id, since);
      assert.equal(failed.payload.reason_message, NOT_READY);
      assert.equal(printRequests().length, before);
    }
    // an unlisted local name still goes to the worker as it is (the simulated one knows no such printer)
    const { since, job } = await dispatched({ customer_name: 'طابعة أخرى', printer_os_name: 'Office HP' });
    await reportFor('print.failed', job.print_job_id, since);
    assert.equal(printRequests().at(-1).printerId, 'Office HP');
  });

  test('two jobs whose ids the host would store under one name, answered at once, each print their own document', async () => {
    const orders = [];
    for (const name of ['الأول', 'الثاني']) orders.push((await dev.injectOrder({ customer_name: name }, { announce: false })).order);
    const device = (await dev.state()).devices.at(-1);
    const ids = ['ord/7', 'ord:7'];
    const since = await mark();
    const before = printRequests().length;
    await Promise.all(ids.map((id, i) => dev.emit('print.dispatch', {
      print_job_id: id, idempotency_key: `key-${id}`, order_id: orders[i].id, document_url: orders[i].items[0].file_url,
      printer_os_name: null, settings: { copies: 1, sides: 'single' },
    }, { device_id: device.id })));
    for (const id of ids) await reportFor('print.completed', id, since);
    const prints = printRequests().slice(before);
    assert.equal(prints.length, 2);
    assert.notEqual(prints[0].filePath, prints[1].filePath);
    const served = await Promise.all(orders.map(async (o) => Buffer.from(await (await fetch(o.items[0].file_url)).arrayBuffer())));
    assert.ok(!served[0].equals(served[1]), 'the two orders have documents of their own');
    const printed = prints.map((p) => readFileSync(p.filePath));
    assert.deepEqual(printed.map((bytes) => served.findIndex((s) => s.equals(bytes))).sort(), [0, 1]);
  });

  test('a document that never ends fails its job once it passes the host\'s store bound; the page never holds much more', async () => {
    const idlePeak = webProcessPeakKb(road.app.home);
    assert.ok(idlePeak > 0, 'the program\'s web process was found');
    await dev.setDocument({ body: 'endless' });
    try {
      const before = printRequests().length;
      const { since, job } = await dispatched({ customer_name: 'مستند بلا نهاية' });
      const failed = await reportFor('print.failed', job.print_job_id, since, 300_000);
      assert.equal(failed.payload.reason_message, DOWNLOAD_FAILED);
      assert.equal(printRequests().length, before);
      for (let i = 0; (await dev.state()).document.endless_open !== 0; i++) {
        assert.ok(i < 600, 'the endless answer is still being read');
        await sleep(100);
      }
      const { endless_sent: sent } = (await dev.state()).document;
      assert.ok(sent > STORE_BOUND, `only ${sent} bytes were sent`);
      const peakMiB = Math.round(webProcessPeakKb(road.app.home) / 1024);
      console.log(`endless document: ${Math.round(sent / 2 ** 20)} MiB sent, web process peak ${peakMiB} MiB (idle ${Math.round(idlePeak / 1024)} MiB)`);
      // the body the page may hold (the store bound), over what it held before, with room for the transfer's own buffers
      assert.ok(peakMiB * 1024 < idlePeak + 3 * (STORE_BOUND / 1024), `web process peak ${peakMiB} MiB`);
    } finally {
      await dev.setDocument({ body: null });
    }
  });
});
