import assert from 'node:assert/strict';
import { test } from 'node:test';
import { envelopeProblems, payloadProblems } from '../controls/message_checks.js';

test('well-formed device messages have no problems', () => {
  const good = [
    ['device.hello', { app_version: '0.2.11', os_version: 'Windows 11' }],
    ['printer.sync', { printers: [{ os_name: 'HP', display_name: 'HP', status: 'offline', capabilities: {} }] }],
    ['device.heartbeat', { at: 1765860000000 }],
    ['print.completed', { print_job_id: 'pj_1', order_id: 'o', pages_printed: null, printer_os_name: null }],
    ['print.failed', { print_job_id: 7, order_id: 'o', reason_code: 'print_error', reason_message: 'فشلت الطباعة' }],
  ];
  for (const [type, payload] of good) {
    assert.deepEqual(payloadProblems(type, payload), [], type);
    assert.deepEqual(envelopeProblems({ type, payload, timestamp: '2026-12-16T04:30:18.229Z', message_id: crypto.randomUUID() }), []);
  }
});

test('faults of the device side are named', () => {
  const bad = [
    ['print.completed', { print_job_id: 'pj_1', order_id: 'o', pages_printed: 3, printer_os_name: null }, /pages_printed/],
    ['print.completed', { order_id: 'o', print_job_id: 'pj_1', pages_printed: null, printer_os_name: null }, /keys/],
    ['print.failed', { print_job_id: 'p', order_id: 'o', reason_code: 'oops', reason_message: 'x' }, /reason_code/],
    ['printer.sync', { printers: [{ os_name: 'HP', display_name: 'HP', status: 'paused', capabilities: {} }] }, /status is paused/],
    ['device.heartbeat', { at: '123' }, /at/],
    ['device.hi', {}, /unknown message type/],
  ];
  for (const [type, payload, pattern] of bad) assert.match(payloadProblems(type, payload).join('; '), pattern, type);
  const envelopes = [
    [{ type: 'device.hello', payload: {}, timestamp: '2026-12-16T04:30:18Z', message_id: crypto.randomUUID() }, /timestamp/],
    [{ type: 'device.hello', payload: {}, timestamp: '2026-12-16T04:30:18.229Z', message_id: 'ABC' }, /message_id/],
    [{ payload: {}, type: 'device.hello', timestamp: '2026-12-16T04:30:18.229Z', message_id: crypto.randomUUID() }, /keys/],
    ['device.hello', /not an object/],
  ];
  for (const [message, pattern] of envelopes) assert.match(envelopeProblems(message).join('; '), pattern);
});
