import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { connectDevice, envelope, once, startWithDevice } from '../test_support.js';
import { SEED_IDS } from '../seed.js';

const O = SEED_IDS.orders;

describe('realtime side and print jobs', { timeout: 240_000 }, () => {
  let dev;
  let token;
  let socket;
  before(async () => { ({ dev, token } = await startWithDevice()); });
  // The last test's client too, which would otherwise try to reconnect for ever.
  after(() => {
    socket?.close();
    return dev.close();
  });
  beforeEach(async () => {
    socket?.close();
    await dev.reset();
    ({ device_token: token } = await dev.pair());
    socket = await connectDevice(dev.url, token);
  });

  const orderStatus = async (id) => (await dev.state()).orders.find((o) => o.id === id).status;

  test('dispatch sends print.dispatch with a key and a document the stand-in serves; completion readies the order', async () => {
    const res = await dev.api('POST', `/shop/orders/${O.submitted}/dispatch`, { token });
    assert.equal(res.status, 200);
    const message = await socket.next('print.dispatch');
    assert.deepEqual(Object.keys(message), ['type', 'payload', 'timestamp', 'message_id']);
    const job = message.payload;
    assert.equal(job.order_id, O.submitted);
    assert.ok(job.idempotency_key && job.print_job_id);
    assert.deepEqual(job.settings, { copies: 2, sides: 'duplex' });
    assert.equal(await orderStatus(O.submitted), 'printing');

    const doc = await fetch(job.document_url);
    assert.equal(doc.status, 200);
    const bytes = Buffer.from(await doc.arrayBuffer());
    assert.equal(bytes.subarray(0, 5).toString(), '%PDF-');
    assert.match(bytes.subarray(-6).toString(), /%%EOF/);

    socket.send('print.completed', { print_job_id: job.print_job_id, order_id: job.order_id, pages_printed: null, printer_os_name: null });
    const report = await dev.waitFor('received', { type: 'print.completed' });
    assert.deepEqual(report.problems, []);
    assert.equal(report.outcome, 'completed');
    // The order's item has finishing, so it waits for it before pickup.
    assert.equal(await orderStatus(O.submitted), 'awaiting_finishing');
  });

  test('print.failed fails the order and retry sends a fresh job', async () => {
    await dev.api('POST', `/shop/orders/${O.paid}/dispatch`, { token });
    const first = (await socket.next('print.dispatch')).payload;
    socket.send('print.failed', { print_job_id: first.print_job_id, order_id: O.paid, reason_code: 'print_error', reason_message: 'فشلت الطباعة' });
    await dev.waitFor('received', { type: 'print.failed' });
    assert.equal(await orderStatus(O.paid), 'failed');
    assert.equal((await dev.api('POST', `/shop/orders/${O.paid}/retry`, { token })).status, 200);
    const second = (await socket.next('print.dispatch')).payload;
    assert.notEqual(second.idempotency_key, first.idempotency_key);
    socket.send('print.completed', { print_job_id: second.print_job_id, order_id: O.paid, pages_printed: null, printer_os_name: null });
    await dev.waitFor('received', { type: 'print.completed' });
    assert.equal(await orderStatus(O.paid), 'awaiting_finishing');
  });

  test('a report from a device of no concern, or for an unknown job, changes nothing', async () => {
    socket.send('print.completed', { print_job_id: 'pj_nope', order_id: O.submitted, pages_printed: null, printer_os_name: null });
    const entry = await dev.waitFor('received', { type: 'print.completed' });
    assert.equal(entry.outcome, 'ignored');
    assert.equal(await orderStatus(O.submitted), 'submitted');
  });

  test('hello, printer list and heartbeat are recorded; a malformed envelope is flagged, not dropped', async () => {
    socket.send('device.hello', { app_version: '0.2.11', os_version: 'Windows 11' });
    socket.send('printer.sync', { printers: [{ os_name: 'HP', display_name: 'HP', status: 'online', capabilities: {} }] });
    socket.emit('message', { payload: {}, type: 'device.heartbeat', timestamp: 'now' });
    const beat = await dev.waitFor('received', { type: 'device.heartbeat' });
    assert.ok(beat.problems.length >= 3, JSON.stringify(beat.problems));
    const device = (await dev.state()).devices.find((d) => d.connections === 1);
    assert.equal(device.app_version, '0.2.11');
    assert.equal(device.printers[0].os_name, 'HP');
    assert.equal(device.status, 'connected');
  });

  test('an injected order is announced with order.created', async () => {
    const { order, announced } = await dev.injectOrder({ order_number: '#7777' });
    assert.equal(announced, 1);
    const message = await socket.next('order.created');
    assert.deepEqual(message.payload, { order_id: order.id, order_number: '#7777' });
    const list = await dev.api('GET', '/shop/orders?status=active', { token });
    assert.equal(list.body[0].id, order.id);
  });

  test('a job dispatched while no device is connected waits and goes out on connection', async () => {
    socket.close();
    await dev.waitFor('connections', { event: 'disconnect' });
    await dev.api('POST', `/shop/orders/${O.queued}/dispatch`, { token });
    const second = await dev.api('POST', `/shop/orders/${O.queued}/retry`, { token });
    assert.equal(await orderStatus(O.queued), 'queued');
    socket = await connectDevice(dev.url, token);
    const job = (await socket.next('print.dispatch')).payload;
    assert.equal(job.print_job_id, second.body.print_jobs[0]);
    assert.equal((await dev.sent({ type: 'print.dispatch' })).length, 1, 'the replaced job is not sent');
    assert.equal(await orderStatus(O.queued), 'printing');
  });

  test('an unknown token is refused with a connect error; polling is not offered', async () => {
    await assert.rejects(connectDevice(dev.url, 'not-a-token'), /invalid device token/);
    await assert.rejects(connectDevice(dev.url, token, { transports: ['polling'], reconnection: false }));
  });

  test('a kick is a server-ordered disconnection; the handshake is journaled with its query', async () => {
    const gone = once(socket, 'disconnect');
    await dev.kick();
    assert.equal(await gone, 'io server disconnect');
    const [handshake] = await dev.connections({ event: 'handshake' });
    assert.deepEqual(Object.keys(handshake.query).sort(), ['EIO', 'device_token', 'transport']);
    assert.equal(handshake.query.EIO, '4');
    assert.equal(handshake.transport, 'websocket');
  });

  test('realtime down closes the transport; the client reconnects once it is up again', async () => {
    const lost = once(socket, 'disconnect');
    await dev.realtimeDown();
    assert.equal(await lost, 'transport close');
    const back = once(socket, 'connect');
    await dev.waitFor('connections', { event: 'disconnect' });
    await dev.realtimeUp();
    await back;
    assert.equal((await dev.connections({ event: 'connect' })).length, 2);
  });

  test('the documents switch serves a padded PDF, a chosen address or an error status', async () => {
    await dev.setDocument({ size: 1024 * 1024 });
    await dev.api('POST', `/shop/orders/${O.submitted}/dispatch`, { token });
    const job = (await socket.next('print.dispatch')).payload;
    const big = Buffer.from(await (await fetch(job.document_url)).arrayBuffer());
    assert.equal(big.length, 1024 * 1024);
    assert.match(big.subarray(-6).toString(), /%%EOF/);

    await dev.setDocument({ size: null, status: 404 });
    assert.equal((await fetch(job.document_url)).status, 404);

    await dev.setDocument({ url: 'http://127.0.0.2:4001/outside.pdf' });
    await dev.resendJob(job.print_job_id);
    const again = (await socket.next('print.dispatch')).payload;
    assert.equal(again.idempotency_key, job.idempotency_key);
    assert.equal(again.document_url, 'http://127.0.0.2:4001/outside.pdf');
  });
});

describe('envelope of server messages', { timeout: 240_000 }, () => {
  test('emit wraps the payload in the envelope', async () => {
    const { dev, token } = await startWithDevice();
    const socket = await connectDevice(dev.url, token);
    await dev.emit('order.created', { order_id: 'x' });
    const message = await socket.next('order.created');
    assert.match(message.timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.match(message.message_id, /^[0-9a-f-]{36}$/);
    assert.deepEqual(envelope('a.b', {}).payload, {});
    socket.close();
    await dev.close();
  });
});
