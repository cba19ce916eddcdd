// The page side of the host's HTTP service. The request goes out through the
// host; the answer is a real Response whose body streams in chunks that the
// page reads in binary from the app's own scheme (a JSON array of numbers is
// accepted too, so a host without that route still works).
import { bridgeInvoke } from './bridge';

export const REQUEST_CANCELLED = 'Request cancelled';

export interface HttpInit {
  method: string;
  headers: Record<string, string>;
  body?: string | Uint8Array;
  signal?: AbortSignal;
}

interface Head {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

interface Chunk {
  done: boolean;
  size?: number;
  paths?: string[];
  bytes?: number[];
}

const NULL_BODY = new Set([101, 103, 204, 205, 304]);

function cancelled(): Error {
  return new Error(REQUEST_CANCELLED);
}

function failure(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(String(reason));
}

async function part(path: string): Promise<Uint8Array> {
  const answer = await globalThis.fetch(path);
  if (!answer.ok) throw new Error(`response body unavailable (${answer.status})`);
  return new Uint8Array(await answer.arrayBuffer());
}

/** The bytes of one chunk: its parts fetched at once from the host's own addresses, or given inline. */
async function chunkBytes(chunk: Chunk): Promise<Uint8Array> {
  if (!Array.isArray(chunk.paths)) return Uint8Array.from(chunk.bytes ?? []);
  const parts = await Promise.all(chunk.paths.map(part));
  if (parts.length === 1) return parts[0];
  const all = new Uint8Array(parts.reduce((n, p) => n + p.byteLength, 0));
  let at = 0;
  for (const p of parts) {
    all.set(p, at);
    at += p.byteLength;
  }
  return all;
}

function untilAborted<T>(work: Promise<T>, signal?: AbortSignal): Promise<T> {
  if (!signal) return work;
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(cancelled());
    if (signal.aborted) return onAbort();
    signal.addEventListener('abort', onAbort, { once: true });
    work.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (reason) => {
        signal.removeEventListener('abort', onAbort);
        reject(signal.aborted ? cancelled() : failure(reason));
      },
    );
  });
}

function bodyStream(rid: number, signal?: AbortSignal): ReadableStream<Uint8Array> {
  let open = true;
  const stop = (command: 'fetch_cancel' | 'fetch_cancel_body') => {
    if (!open) return;
    open = false;
    void bridgeInvoke(`plugin:http|${command}`, { rid }).catch(() => {});
  };
  const onAbort = () => stop('fetch_cancel');
  signal?.addEventListener('abort', onAbort, { once: true });
  return new ReadableStream<Uint8Array>({
    async pull(controller) {
      try {
        const chunk = await untilAborted(bridgeInvoke<Chunk>('plugin:http|fetch_read_body', { rid, binary: true }), signal);
        if (chunk.done) {
          open = false;
          signal?.removeEventListener('abort', onAbort);
          controller.close();
          return;
        }
        const bytes = await untilAborted(chunkBytes(chunk), signal);
        if (bytes.byteLength > 0) controller.enqueue(bytes);
      } catch (reason) {
        if (signal?.aborted) stop('fetch_cancel');
        else open = false;
        signal?.removeEventListener('abort', onAbort);
        controller.error(failure(reason));
      }
    },
    cancel() {
      signal?.removeEventListener('abort', onAbort);
      stop('fetch_cancel_body');
    },
  });
}

/** A request made by the host: method, headers, body and abort pass; nothing else. */
export async function fetch(url: string, init: HttpInit): Promise<Response> {
  const { method = 'GET', headers = {}, body, signal } = init;
  if (signal?.aborted) throw cancelled();
  const rid = await bridgeInvoke<number>('plugin:http|fetch', {
    method,
    url,
    headers: Object.entries(headers),
    body: body ?? null,
  });
  if (signal?.aborted) {
    void bridgeInvoke('plugin:http|fetch_cancel', { rid }).catch(() => {});
    throw cancelled();
  }
  const onAbort = () => void bridgeInvoke('plugin:http|fetch_cancel', { rid }).catch(() => {});
  signal?.addEventListener('abort', onAbort, { once: true });
  let head: Head;
  try {
    head = await untilAborted(bridgeInvoke<Head>('plugin:http|fetch_send', { rid }), signal);
  } finally {
    signal?.removeEventListener('abort', onAbort);
  }
  const responseHeaders = new Headers();
  for (const [name, value] of head.headers) {
    try {
      responseHeaders.append(name, value);
    } catch {
      // a header the page's Headers refuses is dropped, as a browser would
    }
  }
  const withoutBody = NULL_BODY.has(head.status) || method.toUpperCase() === 'HEAD';
  if (withoutBody) void bridgeInvoke('plugin:http|fetch_cancel_body', { rid }).catch(() => {});
  const response = new Response(withoutBody ? null : bodyStream(rid, signal), {
    // Response refuses statuses outside 200-599; such answers are rare enough
    // to report as what they are not, rather than to fail.
    status: head.status >= 200 && head.status <= 599 ? head.status : 200,
    statusText: head.statusText,
    headers: responseHeaders,
  });
  Object.defineProperty(response, 'url', { value: head.url });
  return response;
}
