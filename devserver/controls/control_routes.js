// Test control routes under /__control/ (loopback only; see control.js for
// the client that end-to-end tests use).
import { addBulkOrders } from './bulk_orders.js';
import { releaseHanging, addFailure } from './failures.js';
import { clearJournal, journalSince } from './journal.js';
import { baisaDisplay } from '../money.js';
import { configureUpdate, updateInfo } from '../outside/updates.js';
import { jobPayload } from '../print_jobs.js';
import { DOCUMENT_BODIES, startFlapping, stopFlapping } from './print_road_faults.js';
import { registerDevice } from '../routes/pairing.js';
import { presentOrder } from '../routes/orders.js';
import { DEMO_SLUG, DEMO_STORE_ID, SEED_IDS, defaultDevicePassword } from '../seed.js';
import { newId, publicDevice, resetState, storeBySlug } from '../state.js';

function fail(message) {
  const error = new Error(message);
  error.status = 400;
  return error;
}

function reset({ dev, body }) {
  const keep = body.keepDevices ? { devices: dev.state.devices, tokens: dev.state.tokens } : null;
  if (!keep) dev.realtime.kick(null);
  const update = dev.state.update;
  resetState(dev.state);
  if (keep) Object.assign(dev.state, keep);
  dev.state.update = update;
  configureUpdate(dev.state, { reset: true });
  clearJournal(dev.journal);
  dev.failures.switches.length = 0;
  releaseHanging(dev.failures);
  stopFlapping(dev);
  dev.realtime.setDown(false);
  dev.backendDown = false;
  return { ok: true };
}

function snapshot({ dev }) {
  const { state } = dev;
  return {
    orders: state.orders.map((o) => ({ ...presentOrder(dev.base, o), store_id: o.store_id })),
    payments: state.payments,
    jobs: [...state.jobs.values()],
    devices: [...state.devices.values()].map((d) => ({ id: d.id, store_id: d.storeId, ...publicDevice(d),
      printers: d.printers, last_heartbeat_at: d.last_heartbeat_at, connections: d.sockets.size })),
    stores: [...state.stores.values()].map((s) => s.record),
    pricing: state.pricing,
    document: state.document,
    realtime_down: dev.realtime.down,
    backend_down: dev.backendDown,
  };
}

function info({ dev }) {
  return { url: dev.base, store_slug: DEMO_SLUG, device_password: defaultDevicePassword(), ids: SEED_IDS,
    update: updateInfo(dev.state, dev.base) };
}

function pair({ dev, body }) {
  const entry = storeBySlug(dev.state, body.store_slug ?? DEMO_SLUG);
  if (!entry) throw fail('no such store');
  const device = registerDevice(dev.state, entry.record.id, body.device_name ?? 'جهاز الاختبار');
  return { device_id: device.id, device_token: device.token };
}

function revoke({ dev, params }) {
  const device = dev.state.devices.get(params.id);
  if (!device) throw fail('no such device');
  device.revoked = true;
  dev.realtime.kick(device.id);
  return { ok: true };
}

function injectOrder({ dev, body }) {
  const { announce = true, ...fields } = body;
  const id = fields.id ?? newId(dev.state, 'order', 'ord-');
  if (dev.state.orders.some((o) => o.id === id)) throw fail(`order ${id} exists`);
  const total = fields.total_baisa === undefined ? 1000 : fields.total_baisa;
  const order = {
    id, store_id: DEMO_STORE_ID, order_number: `#${dev.state.counters.order}`, display_number: null, status: 'submitted',
    payment_status: 'unpaid', payment_method: 'pay_at_pickup', customer_name: 'عميل جديد', customer_phone: '+96891000000',
    created_at: new Date().toISOString(), notes: null, total_baisa: total, total_display: total === null ? null : baisaDisplay(total),
    items: [{ filename: 'new-order.pdf', mime_type: 'application/pdf', page_count: 1, copies: 1, color_mode: 'bw',
      paper_size: 'A4', sides: 'single', orientation: 'portrait', page_range: null, finishing: null }],
    ...fields,
  };
  order.id = id;
  dev.state.orders.unshift(order);
  const announced = announce
    ? dev.realtime.broadcast(order.store_id, 'order.created', { order_id: order.id, order_number: order.order_number })
    : 0;
  return { order: presentOrder(dev.base, order), announced };
}

function patchOrder({ dev, params, body }) {
  const order = dev.state.orders.find((o) => o.id === params.id);
  if (!order) throw fail('no such order');
  Object.assign(order, body, { id: order.id });
  return presentOrder(dev.base, order);
}

// Any stored field of a store as it is given, also in a form the REST API
// refuses (a back end with other column types sends coordinates as text).
function patchStore({ dev, body }) {
  const { store_slug: slug = DEMO_SLUG, fields } = body;
  const entry = storeBySlug(dev.state, slug);
  if (!entry) throw fail('no such store');
  if (!fields || typeof fields !== 'object' || Array.isArray(fields)) throw fail('patchStore needs fields');
  Object.assign(entry.record, fields, { id: entry.record.id });
  return entry.record;
}

function emit({ dev, body }) {
  if (typeof body.type !== 'string') throw fail('emit needs a type');
  const payload = body.payload ?? {};
  if (body.device_id) {
    const device = dev.state.devices.get(body.device_id);
    if (!device) throw fail('no such device');
    return { sent: dev.realtime.deliver(device.storeId, device.id, body.type, payload) ? 1 : 0 };
  }
  return { sent: dev.realtime.broadcast(body.store_id ?? DEMO_STORE_ID, body.type, payload) };
}

function resend({ dev, body }) {
  const job = dev.state.jobs.get(body.print_job_id);
  if (!job) throw fail('no such print job');
  return { sent: dev.realtime.deliver(job.store_id, body.device_id, 'print.dispatch', jobPayload(dev.state, dev.base, job)) };
}

function setDocument({ dev, body }) {
  const doc = dev.state.document;
  for (const key of ['size', 'url', 'status', 'body']) if (key in body) doc[key] = body[key] ?? null;
  if (doc.size !== null && !(Number.isInteger(doc.size) && doc.size > 0 && doc.size <= 256 * 1024 * 1024)) throw fail('size must be 1 byte to 256 MiB');
  if (doc.body !== null && !DOCUMENT_BODIES.includes(doc.body)) throw fail(`body is one of ${DOCUMENT_BODIES.join(', ')}`);
  return doc;
}

const switchRealtime = (down) => ({ dev }) => {
  dev.realtime.setDown(down);
  return { ok: true };
};
const switchBackend = (down) => ({ dev }) => {
  dev.backendDown = down;
  dev.realtime.setDown(down);
  return { ok: true };
};

export const controlRoutes = [
  { method: 'POST', path: '/__control/reset', handler: reset },
  { method: 'GET', path: '/__control/info', handler: info },
  { method: 'GET', path: '/__control/state', handler: snapshot },
  { method: 'POST', path: '/__control/pair', handler: pair },
  { method: 'POST', path: '/__control/devices/:id/revoke', handler: revoke },
  { method: 'POST', path: '/__control/orders', handler: injectOrder },
  { method: 'POST', path: '/__control/orders/bulk', handler: ({ dev, body }) => addBulkOrders(dev.state, body) },
  { method: 'PATCH', path: '/__control/orders/:id', handler: patchOrder },
  { method: 'PATCH', path: '/__control/store', handler: patchStore },
  { method: 'POST', path: '/__control/failures', handler: ({ dev, body }) => addFailure(dev.failures, body) },
  { method: 'DELETE', path: '/__control/failures', handler: ({ dev }) => { dev.failures.switches.length = 0; releaseHanging(dev.failures); } },
  { method: 'POST', path: '/__control/release-hanging', handler: ({ dev }) => releaseHanging(dev.failures) },
  { method: 'POST', path: '/__control/realtime/down', handler: switchRealtime(true) },
  { method: 'POST', path: '/__control/realtime/up', handler: switchRealtime(false) },
  { method: 'POST', path: '/__control/realtime/kick', handler: ({ dev, body }) => dev.realtime.kick(body.device_id ?? null) },
  { method: 'POST', path: '/__control/realtime/emit', handler: emit },
  { method: 'POST', path: '/__control/realtime/raw', handler: ({ dev, body }) => ({ sent: dev.realtime.emitRaw(body.device_id, body.event ?? 'message', body.args ?? []) }) },
  { method: 'POST', path: '/__control/realtime/resend', handler: resend },
  { method: 'POST', path: '/__control/backend/down', handler: switchBackend(true) },
  { method: 'POST', path: '/__control/backend/up', handler: switchBackend(false) },
  { method: 'POST', path: '/__control/document', handler: setDocument },
  { method: 'GET', path: '/__control/journal', handler: ({ dev, query }) => journalSince(dev.journal, Number(query.get('since') ?? 0)) },
  { method: 'POST', path: '/__control/journal/clear', handler: ({ dev }) => clearJournal(dev.journal) },
  { method: 'GET', path: '/__control/update', handler: ({ dev }) => updateInfo(dev.state, dev.base) },
  { method: 'POST', path: '/__control/update', handler: ({ dev, body }) => { configureUpdate(dev.state, body); return updateInfo(dev.state, dev.base); } },

  // Print road and counter faults (print_road_faults.js); the switch `lose`
  // and the document `body` ride on the routes above.
  { method: 'POST', path: '/__control/realtime/flap', handler: ({ dev, body }) => startFlapping(dev, body) },
  { method: 'POST', path: '/__control/realtime/steady', handler: ({ dev }) => stopFlapping(dev) },
];
