import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { connectDevice, once, withFreshDevice } from '../test_support.js';

describe('print road faults', { timeout: 240_000 }, () => {
  let dev;
  let token;
  withFreshDevice((d, t) => { dev = d; token = t; });

  test('a lost answer: the operation is carried out, the client gets no answer, a second try meets its outcome', async () => {
    const order = (await dev.state()).orders.find((o) => o.payment_status === 'unpaid' && o.status === 'ready');
    assert.ok(order, 'the seed has a ready unpaid order');
    await dev.fail({ op: 'payInStore', lose: true, delayMs: 20, times: 1 });
    const path = `/shop/orders/${order.id}/pay`;
    await assert.rejects(fetch(`${dev.url}/api/v1${path}`, {
      method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Device-Token': token }, body: JSON.stringify({ method: 'cash' }),
    }));
    assert.equal((await dev.state()).orders.find((o) => o.id === order.id).payment_status, 'paid');
    const again = await dev.api('POST', path, { token, body: { method: 'cash' } });
    assert.equal(again.status, 409);
  });

  test('a lost dispatch still sends its print job', async () => {
    const { order } = await dev.injectOrder({}, { announce: false });
    const device = await connectDevice(dev.url, token);
    try {
      await dev.fail({ op: 'dispatch', lose: true, times: 1 });
      await assert.rejects(dev.api('POST', `/shop/orders/${order.id}/dispatch`, { token }));
      const job = await device.next('print.dispatch');
      assert.equal(job.payload.order_id, order.id);
    } finally {
      device.close();
    }
  });

  test('a job document answered with status 200 and no document: empty, or an HTML page', async () => {
    const { order } = await dev.injectOrder({}, { announce: false });
    await dev.api('POST', `/shop/orders/${order.id}/dispatch`, { token });
    const job = (await dev.state()).jobs.find((j) => j.order_id === order.id);
    const url = `${dev.url}/files/jobs/${job.print_job_id}.pdf`;
    await dev.setDocument({ body: 'empty' });
    let res = await fetch(url);
    assert.equal(res.status, 200);
    assert.equal((await res.arrayBuffer()).byteLength, 0);
    await dev.setDocument({ body: 'html' });
    res = await fetch(url);
    assert.equal(res.status, 200);
    assert.match(res.headers.get('content-type'), /^text\/html/);
    assert.match(await res.text(), /^<!DOCTYPE html>/);
    await assert.rejects(dev.setDocument({ body: 'pdf' }), /body is one of/);
    await dev.setDocument({ body: null });
    assert.match(Buffer.from(await (await fetch(url)).arrayBuffer()).subarray(0, 5).toString(), /^%PDF-/);
  });

  test('an endless job document goes on while read, without a length, and counts as closed once the client stops', async () => {
    const { order } = await dev.injectOrder({}, { announce: false });
    await dev.api('POST', `/shop/orders/${order.id}/dispatch`, { token });
    const job = (await dev.state()).jobs.find((j) => j.order_id === order.id);
    await dev.setDocument({ body: 'endless' });
    const abort = new AbortController();
    const res = await fetch(`${dev.url}/files/jobs/${job.print_job_id}.pdf`, { signal: abort.signal });
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-length'), null);
    const reader = res.body.getReader();
    let read = 0;
    let first = null;
    while (read < 8 << 20) {
      const { value } = await reader.read();
      first ??= Buffer.from(value.subarray(0, 5)).toString();
      read += value.length;
    }
    assert.equal(first, '%PDF-');
    assert.equal((await dev.state()).document.endless_open, 1);
    abort.abort();
    for (let i = 0; (await dev.state()).document.endless_open !== 0; i++) {
      assert.ok(i < 200, 'the endless answer did not end with its client');
      await new Promise((r) => setTimeout(r, 25));
    }
    assert.ok((await dev.state()).document.endless_sent >= read);
    await dev.setDocument({ body: null });
  });

  test('a flapping channel goes down and up in turn until steady, and reset makes it steady', async () => {
    const device = await connectDevice(dev.url, token, { keepTrying: true });
    try {
      const down = once(device, 'disconnect');
      await dev.flap({ down_ms: 150, up_ms: 400 });
      await down;
      await once(device, 'connect');
      await once(device, 'disconnect');
      const { flips } = await dev.steady();
      assert.ok(flips >= 3, `flips: ${flips}`);
      if (!device.connected) await once(device, 'connect');
      await dev.flap({ down_ms: 100, up_ms: 100 });
      await dev.reset({ keepDevices: true });
      assert.equal((await dev.state()).realtime_down, false);
      await assert.rejects(dev.flap({ down_ms: 0 }), /whole milliseconds/);
    } finally {
      device.close();
    }
  });
});
