// How the page reaches the desktop host: the only module that reads the bridge
// the host injects as `window.__KALVO__` into the app's own top frame before any
// script runs, and the one place the rest of the front end takes the host's
// commands and services from. Every caller asks `isInHost()` at the moment of
// use; nothing here is cached.
import { MEMORY_ONLY_EVENT } from './events';

export interface KalvoBridge {
  invoke(cmd: string, args?: object, options?: object): Promise<unknown>;
  /**
   * Posts one piece of a large byte argument to the host, appended to the
   * upload `into` (a new one without it); resolves with the upload's token.
   */
  upload?(bytes: Uint8Array, into?: string, total?: number): Promise<string>;
  /** Events the host sends to the page on a named channel; gives the way to stop listening. */
  listen?(channel: string, callback: (payload: unknown) => void): unknown;
}

declare global {
  interface Window {
    __KALVO__?: KalvoBridge;
    /** Set by a host whose web view needs word-final Arabic marks guarded (see ui/mark_guard.ts). */
    __KALVO_MARK_GUARD__?: boolean;
  }
}

function bridge(): KalvoBridge | undefined {
  try {
    const candidate = (globalThis as { __KALVO__?: KalvoBridge }).__KALVO__;
    return candidate && typeof candidate.invoke === 'function' ? candidate : undefined;
  } catch {
    return undefined;
  }
}

/** The host says its web view draws word-final Arabic marks out of place. */
function hostAsksForMarkGuard(): boolean {
  try {
    return (globalThis as { __KALVO_MARK_GUARD__?: unknown }).__KALVO_MARK_GUARD__ === true;
  } catch {
    return false;
  }
}

/** True when the page runs inside the desktop host; checked at the moment of use. */
export function isInHost(): boolean {
  return bridge() !== undefined;
}

/**
 * The web view draws a word that ends in a positioned Arabic mark out of its
 * line, so the page guards such marks: only where the host says so (the
 * Linux host's WebKitGTK); elsewhere the texts are left as they are.
 */
export function webViewNeedsMarkGuard(): boolean {
  return isInHost() && hostAsksForMarkGuard();
}

/**
 * Calls one of the program's own commands ("list_printers", snake_case name,
 * camelCase arguments) or a platform-service command ("plugin:http|fetch").
 * Resolves with the JSON result; rejects with the host's error text. Outside
 * the host it rejects without calling anything.
 */
export function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}, options?: object): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(new Error('not running in the desktop host'));
  try {
    return b.invoke(command, args, options) as Promise<T>;
  } catch (err) {
    return Promise.reject(err);
  }
}

/**
 * Posts one piece of a document to the host ahead of the command that stores
 * it (see `storedUpload`): appended to the upload `into`, or a new one (sized
 * for `total`, when known); resolves with the upload's token. The piece is
 * handed to the host, not copied: its buffer is unusable afterwards.
 */
export function uploadPiece(piece: Uint8Array, into?: string, total?: number): Promise<string> {
  const b = bridge();
  if (!b || typeof b.upload !== 'function') return Promise.reject(new Error('not running in the desktop host'));
  try {
    return b.upload(piece, into, total);
  } catch (err) {
    return Promise.reject(err);
  }
}

/** Stands for the bytes of an upload in a call's arguments, in place of a Uint8Array. */
export interface UploadedBytes {
  $kalvoUpload: string;
}

/** The bytes of a finished upload, as a command's byte argument. */
export function storedUpload(token: string): UploadedBytes {
  return { $kalvoUpload: token };
}

/**
 * Hears the host's events on one channel. Gives a function that stops
 * listening; outside the host (or when the host offers no events) it does nothing.
 */
function bridgeListen(channel: string, callback: (payload: unknown) => void): () => void {
  const b = bridge();
  if (!b || typeof b.listen !== 'function') return () => {};
  let stop: unknown;
  try {
    stop = b.listen(channel, callback);
  } catch {
    return () => {};
  }
  return () => {
    try {
      if (typeof stop === 'function') (stop as () => void)();
      else if (stop && typeof (stop as Promise<unknown>).then === 'function') {
        (stop as Promise<unknown>).then((fn) => typeof fn === 'function' && (fn as () => void)(), () => {});
      }
    } catch {
      // the host already dropped the channel
    }
  };
}

// The host's HTTP service.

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
    await invokeCommand('plugin:http|fetch_read_body', { rid, encoding: 'stream' });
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
    void invokeCommand(`plugin:http|${command}`, { rid }).catch(() => {});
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
            invokeCommand<BodyAnswer>('plugin:http|fetch_read_body', { rid, encoding: 'stream' }),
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

/**
 * A request made by the host's HTTP service: only method, headers, body, the
 * abort signal and the priority hint pass; the answer is a real Response whose
 * body is the body of one response of the app's own scheme, streamed by the
 * host as the bytes arrive.
 */
export async function hostFetch(url: string, request: HttpRequest = {}): Promise<Response> {
  const { method = 'GET', headers = {}, body, signal, priority } = request;
  if (signal?.aborted) throw cancelled();
  const rid = await invokeCommand<number>('plugin:http|fetch', {
    method,
    url,
    headers: Object.entries(headers),
    body: body ?? null,
    ...(priority && priority !== 'auto' ? { priority } : {}),
  });
  if (signal?.aborted) {
    void invokeCommand('plugin:http|fetch_cancel', { rid }).catch(() => {});
    throw cancelled();
  }
  const onAbort = () => void invokeCommand('plugin:http|fetch_cancel', { rid }).catch(() => {});
  signal?.addEventListener('abort', onAbort, { once: true });
  let head: Head;
  try {
    head = await untilAborted(invokeCommand<Head>('plugin:http|fetch_send', { rid }), signal);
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
  if (withoutBody) void invokeCommand('plugin:http|fetch_cancel_body', { rid }).catch(() => {});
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

/**
 * Opens an address with the system's default program when the host's opener
 * scope admits it (a new window outside the host).
 */
export async function openUrl(address: string | null | undefined): Promise<void> {
  const url = (address ?? '').trim();
  if (!url) return;
  if (isInHost()) {
    await invokeCommand('plugin:opener|open_url', { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

/** Shows a file in the system's file manager. */
export async function revealItemInDir(path: string): Promise<void> {
  await invokeCommand('plugin:opener|reveal_item_in_dir', { paths: [path] });
}

/** A short label for an OS text or a user-agent text. */
export function normalizeOsText(text: string | null | undefined): string {
  const t = (text ?? '').trim();
  if (!t) return '—';
  const hasNt = /windows nt/i.test(t);
  if (!hasNt && /^windows \d\d/i.test(t)) return t;
  if (!hasNt) {
    const named = /Windows 1[01]\b/i.exec(t);
    if (named) {
      const rest = t.slice(named.index);
      const comma = rest.indexOf(',');
      return comma === -1 ? rest : rest.slice(0, comma);
    }
  }
  const nt = /windows nt ([\d.]+)/i.exec(t);
  if (nt) {
    const build = /\b(1\d{4}|2\d{4})\b/.exec(t);
    const buildNumber = build ? Number(build[1]) : 0;
    if (buildNumber >= 22000) return `Windows 11 (${buildNumber})`;
    if (nt[1] === '10.0') return 'Windows';
    return `Windows ${nt[1]}`;
  }
  return t.length <= 36 ? t : `${t.slice(0, 34)}…`;
}

interface ClientHints {
  platform?: string;
  getHighEntropyValues?: (hints: string[]) => Promise<{ platformVersion?: string }>;
}

async function clientHintsLabel(): Promise<string | null> {
  try {
    const hints = (navigator as Navigator & { userAgentData?: ClientHints }).userAgentData;
    if (!hints || hints.platform !== 'Windows' || typeof hints.getHighEntropyValues !== 'function') return null;
    const { platformVersion } = await hints.getHighEntropyValues(['platformVersion']);
    if (!platformVersion) return null;
    const major = Number(platformVersion.split('.')[0]);
    if (!Number.isFinite(major)) return null;
    return major >= 13 ? 'Windows 11' : 'Windows 10';
  } catch {
    return null;
  }
}

/** Names the operating system; never fails. */
export async function osLabel(): Promise<string> {
  if (isInHost()) {
    try {
      const label = await invokeCommand<unknown>('os_label');
      if (typeof label === 'string' && label.trim()) return label.trim();
    } catch {
      // the browser's own data below
    }
  }
  const hinted = await clientHintsLabel();
  if (hinted) return hinted;
  let agent = '';
  try {
    agent = navigator.userAgent;
  } catch {
    agent = '';
  }
  return normalizeOsText(agent);
}

// Desktop notifications (the host's notification service).
export const notifications = {
  isPermissionGranted: async (): Promise<boolean> =>
    (await invokeCommand<unknown>('plugin:notification|is_permission_granted', {})) === true,
  /** "granted", "denied" or "default". */
  requestPermission: async (): Promise<string> => {
    const answer = await invokeCommand<unknown>('plugin:notification|request_permission', {});
    return answer === 'granted' || answer === 'denied' ? answer : 'default';
  },
  send: async (title: string, body?: string): Promise<void> => {
    const text = body?.trim();
    await invokeCommand('plugin:notification|notify', { options: text ? { title, body: text } : { title } });
  },
};

// Self-update (the host's updater service).
export interface HostUpdate {
  version: string;
  [field: string]: unknown;
}

export type UpdaterEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: unknown };

export async function updaterCheck(): Promise<HostUpdate | null> {
  const answer = await invokeCommand<HostUpdate | null>('plugin:updater|check', {});
  return answer && typeof answer === 'object' && typeof answer.version === 'string' ? answer : null;
}

let updaterChannels = 0;

/** Downloads and installs the update; progress arrives on a channel of its own. */
export async function updaterDownloadAndInstall(
  update: HostUpdate,
  onEvent?: (event: UpdaterEvent) => void,
): Promise<void> {
  updaterChannels += 1;
  const channel = `updater:download:${updaterChannels}`;
  const stop = bridgeListen(channel, (payload) => {
    try {
      onEvent?.(payload as UpdaterEvent);
    } catch {
      // a failing progress display never stops the install
    }
  });
  try {
    await invokeCommand('plugin:updater|download_and_install', { rid: update.rid, version: update.version, onEvent: channel });
  } finally {
    stop();
  }
}

/**
 * Restarts the program (the host's process service); the page goes away with
 * it, so this only settles on failure.
 */
export async function restartApp(): Promise<void> {
  await invokeCommand('plugin:process|restart', {});
}

// The protected per-user store (the device token lives there). When the host
// cannot reach the system's secret store it keeps values in its memory only;
// every answer says so, and the first such answer raises the window event
// "nadr:token-store-memory-only" so that the operator can be told that the
// pairing will not survive a restart.

let persistent: boolean | null = null;

function note(answer: unknown): void {
  if (!answer || typeof answer !== 'object' || typeof (answer as { persistent?: unknown }).persistent !== 'boolean') return;
  const now = (answer as { persistent: boolean }).persistent;
  const before = persistent;
  persistent = now;
  if (!now && before !== false && typeof window !== 'undefined') window.dispatchEvent(new Event(MEMORY_ONLY_EVENT));
}

/** True when stored values outlive the program, false when kept in memory only, null before the first answer. */
export function isTokenStorePersistent(): boolean | null {
  return persistent;
}

export async function getToken(key: string): Promise<string | null> {
  const answer = await invokeCommand<{ value?: unknown; persistent?: boolean }>('plugin:token-store|get', { key });
  note(answer);
  return typeof answer?.value === 'string' ? answer.value : null;
}

export async function setToken(key: string, value: string): Promise<void> {
  note(await invokeCommand('plugin:token-store|set', { key, value }));
}

export async function deleteToken(key: string): Promise<void> {
  note(await invokeCommand('plugin:token-store|delete', { key }));
}

export const protectedStore = { get: getToken, set: setToken, delete: deleteToken };
