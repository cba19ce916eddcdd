// Test control of the back-end stand-in, for end-to-end tests.
//
//   import { startDevServer, connectDevServer } from '<root>/devserver/controls/control.js';
//   const dev = await startDevServer({ port: 4000 }); // in this process (port 0 = any free port)
//   const dev = connectDevServer('http://127.0.0.1:4000'); // a server already running
//   ... await dev.close(); // only for one started here
//
// Every method is async and talks to the /__control/ routes over HTTP, the
// same way in both cases. Client:
//   dev.url                      base address, e.g. "http://127.0.0.1:4000"
//   info()                       {url, store_slug, device_password, ids, update}
//                                (ids: the seed's stable order and payment ids)
//   state()                      everything held: orders (all statuses), payments, jobs,
//                                devices (with printers, app/os version), stores, pricing
//   reset({keepDevices})         back to the seed; journal, failures and switches cleared;
//                                paired devices dropped (and kicked) unless keepDevices
//   pair({store_slug, device_name})  a paired device without the REST flow:
//                                {device_id, device_token}
//   pairViaApi({store_slug, device_password, device_name})  the two REST steps: the token
//   revoke(deviceId)             token refused afterwards (403), sockets closed
//   injectOrder(fields, {announce = true})  a new order (fields override the defaults);
//                                announced to the shop's devices with "order.created".
//                                {order, announced}; `printer_os_name` on the order is
//                                passed into its print jobs
//   bulkOrders({count, status, payment_status})  `count` orders at once, unannounced,
//                                in `status` or cycling through every active status,
//                                unpaid and paid in turn unless given: {ids}
//   patchOrder(id, fields)       change any stored field of an order
//   patchStore(fields, {store_slug})  change any stored field of a store (the demo
//                                store unless named), as given: also values the REST
//                                API refuses, such as a latitude as numeric text
//   fail(spec)                   failure switch; spec: {op | path, method, status,
//                                body | rawBody, headers, hang, drop, delayMs, times}.
//                                op: an ApiClient operation name ("me", "orders",
//                                "dispatch", "pairStart", ...) or "health", "jobDocument",
//                                "geocoderSearch", "geocoderReverse", "tile",
//                                "updateManifest", "updateInstaller"; path: exact path or
//                                a prefix ending in "*". Without body, the status's usual
//                                body (409 Arabic message, 422 list of messages, ...).
//                                hang: never answers; drop: closes the connection;
//                                delayMs alone: answers normally, late. times: how often.
//                                lose: the operation is carried out, then the connection
//                                closes without its answer (after delayMs when given).
//   clearFailures(), releaseHanging()
//   realtimeDown(), realtimeUp() transports closed and handshakes refused (clients retry)
//   kick(deviceId?)              a server-ordered disconnection (Socket.IO leaves reconnecting to the client)
//   backendDown(), backendUp()   every /api request dropped unanswered, realtime down
//   emit(type, payload, {device_id, store_id})  an enveloped "message" to devices
//   emitRaw(event, args, {device_id})  any event with any arguments
//   resendJob(printJobId)        the same "print.dispatch" again (same idempotency key)
//   setDocument({size, url, status, body})  print-job documents: padded PDF of `size` bytes,
//                                a `document_url` of your own (e.g. outside the allowed
//                                scope), an error status, or `body` "empty" / "html": status
//                                200 with no bytes / with an HTML error page; null clears one
//   flap({down_ms, up_ms})       realtime down and up in turn (down first) until steady()
//   steady()                     ends the flapping, realtime up: {flips}
//   journal(since)               {seq, requests, received, sent, connections}, entries
//                                after seq `since`
//   requests(match), received(match), sent(match), connections(match)  filtered lists;
//                                match: an object of field values or a function
//   waitFor(kind, match, {timeoutMs = 10000, since})  the first entry of that list that
//                                matches (polls); fails with the list seen on time-out
//   clearJournal()
//   update(), setUpdate(options) the update stand-in: {manifest_url, installer_url,
//                                pubkey, config}; options: version, notes, pub_date,
//                                platforms (keys), topLevel, status, rawBody,
//                                badSignature, tampered (installer changed after signing),
//                                otherKey (signed by an untrusted key), marker (a path the
//                                test installer writes its arguments into), installerSize,
//                                installerStatus, largeInstaller ({size, announced, endless}: a
//                                streamed installer of any size, see outside/large_installer.js);
//                                a hanging manifest: fail({op: 'updateManifest', hang: true})
//   api(method, path, {token, body})  one REST call under /api/v1: {status, body}
//
// How the stand-in behaves, for assertions:
// - "active" orders are all but "collected", "completed" and "cancelled", newest first.
// - dispatch/retry: one print job per document of the order, sent as "print.dispatch"
//   to the calling device when connected, else to the shop's latest connected device;
//   the order becomes "printing" (or "queued" when no device is connected: its jobs go
//   out when one connects, as do jobs sent but never reported). A new dispatch replaces
//   the order's open jobs. "print.completed" for every job: "ready", or
//   "awaiting_finishing" when a document has finishing; "print.failed": "failed".
// - ready: any open order; collected: only "ready" and paid (else 409, Arabic);
//   pay: {method} of cash, card_pos, card, bank_muscat, once (else 422 / 409).
// - Every realtime message received is journaled with `problems` (envelope and
//   payload faults; empty when well formed) and `outcome`.
// - A document address outside the program's allowed scope: e.g.
//   setDocument({ url: 'http://127.0.0.1:4001/outside.pdf' }).
import { createDevServer } from '../server.js';

export async function startDevServer({ port = 0, log = false } = {}) {
  const server = await createDevServer({ port, log });
  const client = connectDevServer(server.url);
  client.server = server;
  client.close = () => server.close();
  return client;
}

function matches(entry, match) {
  if (!match) return true;
  if (typeof match === 'function') return match(entry);
  return Object.entries(match).every(([key, value]) => entry[key] === value);
}

export function connectDevServer(url = 'http://127.0.0.1:4000') {
  const base = url.replace(/\/+$/, '');
  async function call(method, path, body) {
    const res = await fetch(`${base}/__control/${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: method === 'GET' ? undefined : JSON.stringify(body ?? {}),
    });
    const value = await res.json();
    if (!res.ok) throw new Error(`control ${path}: ${value.message}`);
    return value;
  }
  const list = (kind) => async (match) => (await call('GET', 'journal'))[kind].filter((e) => matches(e, match));

  const client = {
    url: base,
    info: () => call('GET', 'info'),
    state: () => call('GET', 'state'),
    reset: (options = {}) => call('POST', 'reset', options),
    pair: (options = {}) => call('POST', 'pair', options),
    async pairViaApi({ store_slug = 'al-noor', device_password, device_name = 'جهاز الاختبار' } = {}) {
      const password = device_password ?? (await client.info()).device_password;
      const start = await client.api('POST', '/devices/pair/start', { body: { store_slug, device_password: password, device_name } });
      if (start.status !== 200) throw new Error(`pair start: ${start.status} ${JSON.stringify(start.body)}`);
      const done = await client.api('POST', '/devices/pair/confirm', { body: { challenge_id: start.body.challenge_id, code: start.body.dev_code } });
      if (done.status !== 200) throw new Error(`pair confirm: ${done.status} ${JSON.stringify(done.body)}`);
      return done.body.device_token;
    },
    revoke: (deviceId) => call('POST', `devices/${encodeURIComponent(deviceId)}/revoke`),
    injectOrder: (fields = {}, { announce = true } = {}) => call('POST', 'orders', { ...fields, announce }),
    bulkOrders: (options) => call('POST', 'orders/bulk', options),
    patchOrder: (id, fields) => call('PATCH', `orders/${encodeURIComponent(id)}`, fields),
    patchStore: (fields, { store_slug } = {}) => call('PATCH', 'store', { fields, ...(store_slug ? { store_slug } : {}) }),
    fail: (spec) => call('POST', 'failures', spec),
    clearFailures: () => call('DELETE', 'failures'),
    releaseHanging: () => call('POST', 'release-hanging'),
    realtimeDown: () => call('POST', 'realtime/down'),
    realtimeUp: () => call('POST', 'realtime/up'),
    kick: (deviceId) => call('POST', 'realtime/kick', { device_id: deviceId }),
    backendDown: () => call('POST', 'backend/down'),
    backendUp: () => call('POST', 'backend/up'),
    emit: (type, payload, options = {}) => call('POST', 'realtime/emit', { type, payload, ...options }),
    emitRaw: (event, args, options = {}) => call('POST', 'realtime/raw', { event, args, ...options }),
    resendJob: (printJobId, options = {}) => call('POST', 'realtime/resend', { print_job_id: printJobId, ...options }),
    setDocument: (options) => call('POST', 'document', options),
    flap: (options = {}) => call('POST', 'realtime/flap', options),
    steady: () => call('POST', 'realtime/steady'),
    journal: (since = 0) => call('GET', `journal?since=${since}`),
    requests: list('requests'),
    received: list('received'),
    sent: list('sent'),
    connections: list('connections'),
    clearJournal: () => call('POST', 'journal/clear'),
    async waitFor(kind, match, { timeoutMs = 10_000, since = 0 } = {}) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const seen = (await client.journal(since))[kind];
        const found = seen.find((e) => matches(e, match));
        if (found) return found;
        if (Date.now() > deadline) {
          throw new Error(`no matching ${kind} entry within ${timeoutMs} ms; seen: ${JSON.stringify(seen.slice(-10))}`);
        }
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    update: () => call('GET', 'update'),
    setUpdate: (options) => call('POST', 'update', options),
    async api(method, path, { token, body } = {}) {
      const headers = { 'Content-Type': 'application/json' };
      if (token) headers['X-Device-Token'] = token;
      const res = await fetch(`${base}/api/v1${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
      const text = await res.text();
      let parsed = text;
      try {
        parsed = text ? JSON.parse(text) : null;
      } catch {
        // not JSON: the text as is
      }
      return { status: res.status, body: parsed };
    },
  };
  return client;
}
