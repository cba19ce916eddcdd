// Failure switches: tests make an operation answer with an error status,
// hang without answering, drop the connection, or answer late.
import { sendJson } from '../http_util.js';

// What a real back end says for each status, shaped the way the front end
// maps it (a `message` text, or a list of texts for validation failures).
export const DEFAULT_FAILURE_BODIES = {
  400: { message: 'bad request' },
  401: { message: 'unauthorized' },
  403: { message: 'forbidden' },
  404: { message: 'not found' },
  409: { message: 'لا يمكن تنفيذ هذا الإجراء على الطلب في حالته الحالية' },
  422: { message: ['price_per_page must be a whole number', 'is_active must be a boolean'] },
  429: { message: 'too many requests' },
  500: { message: "TypeError: Cannot read properties of undefined (reading 'id')" },
  502: { message: 'bad gateway' },
  503: { message: 'service unavailable' },
};

export function createFailures() {
  return { next: 1, switches: [], hanging: new Set() };
}

// A switch names an operation (`op`, e.g. "dispatch", "me", "health") or a
// path (exact, or ending in "*" for a prefix), optionally a method.
export function addFailure(failures, spec) {
  if (!spec || (!spec.op && !spec.path)) throw new Error('a failure needs `op` or `path`');
  const entry = {
    id: failures.next++,
    op: spec.op ?? null,
    path: spec.path ?? null,
    method: spec.method ? String(spec.method).toUpperCase() : null,
    status: Number.isInteger(spec.status) ? spec.status : 500,
    body: spec.body,
    rawBody: typeof spec.rawBody === 'string' ? spec.rawBody : null,
    // extra response headers, e.g. the `location` of a redirect
    headers: spec.headers && typeof spec.headers === 'object' ? { ...spec.headers } : {},
    hang: Boolean(spec.hang),
    drop: Boolean(spec.drop),
    delayMs: Number.isFinite(spec.delayMs) ? spec.delayMs : 0,
    times: Number.isInteger(spec.times) && spec.times > 0 ? spec.times : null,
    // the operation runs, its answer is lost (print_road_faults.js)
    lose: Boolean(spec.lose),
  };
  // Only a delay: the real answer follows it.
  entry.delayOnly = entry.delayMs > 0 && spec.status === undefined && !entry.hang && !entry.drop
    && spec.body === undefined && entry.rawBody === null && !entry.lose;
  failures.switches.push(entry);
  return entry;
}

function pathMatches(pattern, path) {
  return pattern.endsWith('*') ? path.startsWith(pattern.slice(0, -1)) : pattern === path;
}

export function takeFailure(failures, { op, method, path }) {
  const index = failures.switches.findIndex((s) =>
    (s.op ? s.op === op : pathMatches(s.path, path)) && (!s.method || s.method === method));
  if (index < 0) return null;
  const entry = failures.switches[index];
  if (entry.times !== null && --entry.times === 0) failures.switches.splice(index, 1);
  return entry;
}

// Answers per the switch; resolves `true` when the request was handled here
// (a pure delay resolves `false` so that the real handler runs afterwards).
export async function applyFailure(failures, entry, req, res, extraHeaders) {
  if (entry.delayMs) await new Promise((r) => setTimeout(r, entry.delayMs));
  if (entry.drop) {
    req.socket.destroy();
    return true;
  }
  if (entry.hang) {
    failures.hanging.add(res);
    res.on('close', () => failures.hanging.delete(res));
    return true;
  }
  if (entry.delayOnly) return false;
  const headers = { ...extraHeaders, ...entry.headers };
  if (entry.rawBody !== null) {
    res.writeHead(entry.status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
    res.end(entry.rawBody);
    return true;
  }
  const body = entry.body !== undefined ? entry.body : DEFAULT_FAILURE_BODIES[entry.status];
  if (entry.status === 204 || body === null) {
    res.writeHead(entry.status, headers);
    res.end();
  } else {
    sendJson(res, entry.status, body, headers);
  }
  return true;
}

// Ends every hanging answer (their clients see the connection close).
export function releaseHanging(failures) {
  for (const res of failures.hanging) res.socket?.destroy();
  failures.hanging.clear();
}
