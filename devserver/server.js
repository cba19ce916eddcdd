// Builds the whole stand-in: one HTTP server on loopback carrying the REST
// API, the files, the outside-service stand-ins, the test control routes and
// the Socket.IO side.
import { createServer } from 'node:http';
import { controlRoutes } from './controls/control_routes.js';
import { applyFailure, createFailures, releaseHanging, takeFailure } from './controls/failures.js';
import { CORS_HEADERS, httpError, isLoopback, parseJsonBody, readBody, sendBytes, sendJson } from './http_util.js';
import { createJournal, record } from './controls/journal.js';
import { createRealtime } from './realtime.js';
import { compileRoutes, matchRoute } from './router.js';
import { customerRoutes } from './routes/customers.js';
import { fileRoutes } from './routes/files.js';
import { orderRoutes } from './routes/orders.js';
import { pairingRoutes } from './routes/pairing.js';
import { paymentRoutes } from './routes/payments.js';
import { pricingRoutes } from './routes/pricing.js';
import { shopRoutes } from './routes/shop.js';
import { outsideRoutes } from './outside/routes.js';
import { loseAnswer, losesAnswer, stopFlapping } from './controls/print_road_faults.js';
import { createState, deviceByToken } from './state.js';

const LOOPBACK_HOSTS = ['127.0.0.1', 'localhost', '::1'];
const JOURNALED_HEADERS = ['content-type', 'x-device-token', 'accept', 'accept-language', 'cache-control', 'user-agent', 'origin'];

const apiTable = compileRoutes([...shopRoutes, ...pairingRoutes, ...orderRoutes, ...paymentRoutes, ...customerRoutes,
  ...pricingRoutes, ...fileRoutes, ...outsideRoutes]);
const controlTable = compileRoutes(controlRoutes);

export async function createDevServer({ port = 4000, host = '127.0.0.1', log = false } = {}) {
  if (!LOOPBACK_HOSTS.includes(host)) throw new Error(`the stand-in listens on loopback only, not on ${host}`);
  const say = log ? (line) => console.log(`${new Date().toISOString()} ${line}`) : null;
  const dev = { state: createState(), journal: createJournal(), failures: createFailures(), backendDown: false, base: '' };
  const http = createServer((req, res) => {
    handle(dev, req, res).catch((error) => {
      if (!res.headersSent) sendJson(res, 500, { message: `internal error: ${error.message}` });
      else res.destroy();
    });
  });
  // Idle connections are left for the client to end: a server that ends them
  // after its keep-alive time races a client's next request on the same
  // connection ("fetch failed"), the more so on a loaded machine.
  http.keepAliveTimeout = 0;
  http.on('request', (req, res) => {
    if (!say) return;
    const started = process.hrtime.bigint();
    const path = req.url.split('?')[0];
    res.on('close', () => say(`${req.method} ${path} ${res.headersSent ? res.statusCode : '-'} ${(Number(process.hrtime.bigint() - started) / 1e6).toFixed(1)}ms`));
  });
  dev.realtime = createRealtime(http, { state: dev.state, journal: dev.journal, getBase: () => dev.base, log: say });
  await new Promise((resolve, reject) => {
    http.once('error', reject);
    http.listen(port, host, resolve);
  });
  dev.port = http.address().port;
  dev.base = `http://127.0.0.1:${dev.port}`;
  dev.url = dev.base;
  dev.close = async () => {
    releaseHanging(dev.failures);
    stopFlapping(dev);
    const closed = new Promise((resolve) => http.close(() => resolve()));
    http.closeAllConnections();
    await dev.realtime.close();
    await closed;
  };
  return dev;
}

async function handle(dev, req, res) {
  const url = new URL(req.url, 'http://127.0.0.1');
  const path = url.pathname;
  if (path.startsWith('/socket.io/')) return undefined; // Socket.IO answers these itself.
  if (path.startsWith('/__control/')) return handleControl(dev, req, res, url);
  if (req.method === 'OPTIONS') {
    res.writeHead(204, CORS_HEADERS);
    return res.end();
  }

  const bodyText = await readBody(req);
  const entry = record(dev.journal, 'requests', {
    method: req.method, path, query: Object.fromEntries(url.searchParams), headers: pickHeaders(req.headers),
    body: bodyText, json: safeJson(bodyText), status: null,
  });
  res.on('close', () => { entry.status = res.headersSent ? res.statusCode : null; });

  if (dev.backendDown && path.startsWith('/api/')) return req.socket.destroy();
  const found = matchRoute(apiTable, req.method, path);
  const failure = takeFailure(dev.failures, { op: found?.route?.op, method: req.method, path });
  const lose = losesAnswer(failure);
  if (failure && !lose && (await applyFailure(dev.failures, failure, req, res, CORS_HEADERS))) return undefined;

  try {
    if (!found) throw httpError(404, 'not found');
    if (!found.route) throw httpError(405, 'method not allowed');
    const ctx = { state: dev.state, journal: dev.journal, realtime: dev.realtime, base: dev.base, params: found.params,
      query: url.searchParams, bodyText, req, res };
    if (found.route.auth) {
      const device = deviceByToken(dev.state, req.headers['x-device-token']);
      if (!device) throw httpError(401, 'unauthorized');
      if (device.revoked) throw httpError(403, 'تم إلغاء ربط هذا الجهاز. أعد ربطه من جديد.');
      ctx.device = device;
    }
    ctx.body = parseJsonBody(bodyText);
    const result = await found.route.handler(ctx);
    if (lose) return loseAnswer(failure, req);
    if (result?.__bytes) return sendBytes(res, result.status, result.__bytes, result.type, CORS_HEADERS);
    if (result?.__streamed) return undefined; // the handler wrote the answer itself
    return sendJson(res, 200, result ?? { ok: true }, CORS_HEADERS);
  } catch (error) {
    if (!error.status) throw error;
    if (lose) return loseAnswer(failure, req);
    return sendJson(res, error.status, error.body, CORS_HEADERS);
  }
}

// Control routes: loopback peers only, JSON bodies only (so that no web page
// can drive them with a plain form post), never journaled.
async function handleControl(dev, req, res, url) {
  if (!isLoopback(req.socket.remoteAddress)) return sendJson(res, 403, { message: 'control is loopback only' });
  const hostName = (req.headers.host ?? '').replace(/:\d+$/, '').replace(/^\[|\]$/g, '');
  if (!LOOPBACK_HOSTS.includes(hostName)) return sendJson(res, 403, { message: 'control is loopback only' });
  const bodyText = await readBody(req);
  if (req.method !== 'GET' && !/^application\/json\b/.test(req.headers['content-type'] ?? '')) {
    return sendJson(res, 415, { message: 'control bodies are JSON' });
  }
  const found = matchRoute(controlTable, req.method, url.pathname);
  try {
    if (!found?.route) throw httpError(404, 'no such control route');
    const body = parseJsonBody(bodyText) ?? {};
    const result = await found.route.handler({ dev, params: found.params, query: url.searchParams, body });
    return sendJson(res, 200, result ?? { ok: true });
  } catch (error) {
    return sendJson(res, error.status ?? 400, { message: error.message });
  }
}

function pickHeaders(headers) {
  const out = {};
  for (const name of JOURNALED_HEADERS) if (headers[name] !== undefined) out[name] = headers[name];
  return out;
}

function safeJson(text) {
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}
