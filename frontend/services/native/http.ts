// The page side of the host's HTTP service. The request goes out through the
// host; the answer is a real Response whose body is the body of one response
// of the app's own scheme, streamed by the host as the bytes arrive.
import { bridgeInvoke } from './bridge';

export const REQUEST_CANCELLED = 'Request cancelled';

/**
 * Which share of the host's transfers a request takes, as the page's fetch
 * names its priority hint: "low" for document downloads, "high" for the
 * health probe; the REST calls keep the default.
 */
export type RequestPriority = 'high' | 'low' | 'auto';

/**
 * One request as every layer of the front end passes it on: method, headers,
 * body and the abort signal; the priority hint counts in the host only.
 */
export interface HttpRequest {
  method?: string;
  headers?: Record<string, string>;
  body?: string | Uint8Array<ArrayBuffer>;
  signal?: AbortSignal;
  priority?: RequestPriority;
}

interface Head {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

interface BodyAnswer {
  /** The address of the whole body on the app's scheme. */
  stream: string;
}

/** Set by the host on the responses that stream a body. */
const STREAM_HEADER = 'x-kalvo-body';

const NULL_BODY = new Set([101, 103, 204, 205, 304]);

function cancelled(): Error {
  return new Error(REQUEST_CANCELLED);
}

function failure(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(String(reason));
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

/** The host's own text for a streamed body that failed (a cancel, a lost connection). */
async function streamFailure(rid: number, reason: unknown): Promise<Error> {
  try {
    await bridgeInvoke('plugin:http|fetch_read_body', { rid, encoding: 'stream' });
  } catch (text) {
    return failure(text);
  }
  return failure(reason);
}

async function openStream(address: string, abort: AbortSignal): Promise<ReadableStreamDefaultReader<Uint8Array>> {
  const answer = await globalThis.fetch(address, { signal: abort, cache: 'no-store' });
  if (answer.headers.get(STREAM_HEADER) !== 'stream' || !answer.body) {
    throw new Error(`response body unavailable (${answer.status})`);
  }
  return answer.body.getReader();
}

function bodyStream(rid: number, signal?: AbortSignal): ReadableStream<Uint8Array> {
  let open = true;
  let streamed: ReadableStreamDefaultReader<Uint8Array> | undefined;
  const reading = new AbortController();
  const stop = (command: 'fetch_cancel' | 'fetch_cancel_body') => {
    reading.abort();
    if (!open) return;
    open = false;
    void bridgeInvoke(`plugin:http|${command}`, { rid }).catch(() => {});
  };
  const onAbort = () => stop('fetch_cancel');
  signal?.addEventListener('abort', onAbort, { once: true });
  const finish = (controller: ReadableStreamDefaultController<Uint8Array>) => {
    open = false;
    signal?.removeEventListener('abort', onAbort);
    controller.close();
  };
  return new ReadableStream<Uint8Array>({
    // Asked for at the first read: a body the page never reads stays with the host.
    async pull(controller) {
      try {
        if (!streamed) {
          const answer = await untilAborted(
            bridgeInvoke<BodyAnswer>('plugin:http|fetch_read_body', { rid, encoding: 'stream' }),
            signal,
          );
          streamed = await untilAborted(openStream(answer.stream, reading.signal), signal);
        }
        let read: ReadableStreamReadResult<Uint8Array>;
        try {
          read = await streamed.read();
        } catch (reason) {
          throw signal?.aborted ? cancelled() : await streamFailure(rid, reason);
        }
        if (read.done) finish(controller);
        else controller.enqueue(read.value);
      } catch (reason) {
        if (signal?.aborted) stop('fetch_cancel');
        else open = false;
        signal?.removeEventListener('abort', onAbort);
        controller.error(signal?.aborted ? cancelled() : failure(reason));
      }
    },
    cancel() {
      signal?.removeEventListener('abort', onAbort);
      void streamed?.cancel().catch(() => {});
      stop('fetch_cancel_body');
    },
  });
}

/** A request made by the host: method, headers, body, abort and the priority hint pass; nothing else. */
export async function fetch(url: string, request: HttpRequest): Promise<Response> {
  const { method = 'GET', headers = {}, body, signal, priority } = request;
  if (signal?.aborted) throw cancelled();
  const rid = await bridgeInvoke<number>('plugin:http|fetch', {
    method,
    url,
    headers: Object.entries(headers),
    body: body ?? null,
    ...(priority && priority !== 'auto' ? { priority } : {}),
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
