// The host injects `window.__KALVO__` into the app's own top frame before any
// script runs. This module is the only place that reads it, so that every other
// module can be tested by mocking one import.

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
export function hostAsksForMarkGuard(): boolean {
  try {
    return (globalThis as { __KALVO_MARK_GUARD__?: unknown }).__KALVO_MARK_GUARD__ === true;
  } catch {
    return false;
  }
}

/** True when the page runs inside the desktop host; checked at the moment of use. */
export function hasBridge(): boolean {
  return bridge() !== undefined;
}

/**
 * Calls one native command ("list_printers") or platform-service command
 * ("plugin:http|fetch"). Resolves with the JSON result; rejects with the
 * host's error text. Outside the host it rejects without calling anything.
 */
export function bridgeInvoke<T = unknown>(cmd: string, args?: object, options?: object): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(new Error('not running in the desktop host'));
  try {
    return b.invoke(cmd, args, options) as Promise<T>;
  } catch (err) {
    return Promise.reject(err);
  }
}
export const invoke = bridgeInvoke;

/**
 * Appends `bytes` to the host's upload `into`, or starts a new one (sized for
 * `total`, when known); resolves with the upload's token. The piece is handed
 * to the host, not copied: its buffer is unusable afterwards.
 */
export function bridgeUpload(bytes: Uint8Array, into?: string, total?: number): Promise<string> {
  const b = bridge();
  if (!b || typeof b.upload !== 'function') return Promise.reject(new Error('not running in the desktop host'));
  try {
    return b.upload(bytes, into, total);
  } catch (err) {
    return Promise.reject(err);
  }
}

/** Stands for the bytes of an upload in a call's arguments, in place of a Uint8Array. */
export interface UploadedBytes {
  $kalvoUpload: string;
}

export function uploadedBytes(token: string): UploadedBytes {
  return { $kalvoUpload: token };
}

/**
 * Hears the host's events on one channel. Gives a function that stops
 * listening; outside the host (or when the host offers no events) it does nothing.
 */
export function bridgeListen(channel: string, callback: (payload: unknown) => void): () => void {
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
