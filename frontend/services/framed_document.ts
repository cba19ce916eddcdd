// A customer's document shown in a frame or an image of the page. Inside the
// host the page never loads the remote address itself: the web view would
// follow whatever redirect the address answers (a local file's address among
// them), and such a refused redirect takes the web process down; an image
// loaded by the web view would also reach any address outside the HTTP
// scope. The bytes come through the host's HTTP service instead (its scope,
// and redirects to web addresses only), within the REST client's request
// limit and the host's store bound, are checked to be a PDF or an image, and
// the page shows them from an object address of its own. Outside the host
// the address is shown as before.
import { useEffect, useState } from 'preact/hooks';
import { readBodyWithin } from './bounded_body';
import { REQUEST_TIMEOUT_MS } from './config';
import { hostFetch, isInHost } from './host';

// What a frame may show, known by the first bytes; the object address gets
// this type, whatever the server claimed.
const SIGNATURES: { type: string; matches: (b: Uint8Array) => boolean }[] = [
  { type: 'application/pdf', matches: (b) => startsWith(b, [0x25, 0x50, 0x44, 0x46, 0x2d]) }, // "%PDF-"
  { type: 'image/png', matches: (b) => startsWith(b, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]) },
  { type: 'image/jpeg', matches: (b) => startsWith(b, [0xff, 0xd8, 0xff]) },
  { type: 'image/gif', matches: (b) => startsWith(b, [0x47, 0x49, 0x46, 0x38]) }, // "GIF8"
  { type: 'image/webp', matches: (b) => startsWith(b, [0x52, 0x49, 0x46, 0x46]) && startsWith(b.subarray(8), [0x57, 0x45, 0x42, 0x50]) },
];

function startsWith(bytes: Uint8Array, prefix: number[]): boolean {
  return bytes.length >= prefix.length && prefix.every((byte, i) => bytes[i] === byte);
}

/** The type of a document a frame may show, from its first bytes; null for anything else. */
export function framedType(bytes: Uint8Array): string | null {
  return SIGNATURES.find((s) => s.matches(bytes))?.type ?? null;
}

/** What the page shows: a PDF in a frame (which may also show an image), or an image alone. */
export type FramedKind = 'document' | 'image';

/** Why nothing can be shown: the fetch failed (status, network, time, size), or the bytes are of another type. */
export type FramedFailure = 'fetch' | 'type';

function failed(reason: FramedFailure, message: string): Error {
  return Object.assign(new Error(message), { framedFailure: reason });
}

export function framedFailure(error: unknown): FramedFailure {
  return (error as { framedFailure?: FramedFailure } | null)?.framedFailure === 'type' ? 'type' : 'fetch';
}

/**
 * The document at `address` as a blob of its own type. Fails on a failed
 * request, a failure status, a body over the host's store bound, a wait
 * longer than `idleMs` for the answer or for the next bytes of it, and on
 * bytes that are not of `kind`.
 */
export async function fetchFramedDocument(
  address: string,
  signal?: AbortSignal,
  kind: FramedKind = 'document',
  idleMs: number = REQUEST_TIMEOUT_MS,
): Promise<Blob> {
  const abort = new AbortController();
  const onAbort = () => abort.abort();
  if (signal?.aborted) abort.abort();
  else signal?.addEventListener('abort', onAbort, { once: true });
  let timer: ReturnType<typeof setTimeout> | undefined;
  // Every answer and every piece of the body starts the limit anew: a slow
  // large document arrives, a stalled host gives up.
  const rearm = () => {
    clearTimeout(timer);
    timer = setTimeout(() => abort.abort(), idleMs);
  };
  let bytes: Uint8Array;
  try {
    rearm();
    const response = await hostFetch(address, { method: 'GET', signal: abort.signal, priority: 'low' });
    if (!response.ok) {
      void response.body?.cancel().catch(() => {});
      throw failed('fetch', `document answered ${response.status}`);
    }
    rearm();
    bytes = await readBodyWithin(response, undefined, rearm);
  } catch (error) {
    throw (error as { framedFailure?: unknown })?.framedFailure ? error : failed('fetch', error instanceof Error ? error.message : String(error));
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener('abort', onAbort);
  }
  const type = framedType(bytes);
  if (!type || (kind === 'image' && !type.startsWith('image/'))) throw failed('type', 'not a PDF or an image');
  return new Blob([bytes as Uint8Array<ArrayBuffer>], { type });
}

export type FramedDocument =
  | { state: 'loading' }
  | { state: 'shown'; src: string }
  | { state: 'failed'; reason: FramedFailure };

/**
 * What the page shows for `address` (null: nothing): outside the host the
 * address itself; inside it an object address of the fetched bytes, given up
 * when the address changes or the view goes.
 */
export function useFramedDocument(address: string | null, kind: FramedKind = 'document'): FramedDocument {
  const direct = !address || !isInHost();
  // Keyed by the address and kind, so that a new address never shows the old one's bytes.
  const [fetched, setFetched] = useState<{ key: string; shown: FramedDocument } | null>(null);
  const key = `${kind} ${address ?? ''}`;
  useEffect(() => {
    if (direct || !address) return undefined;
    const abort = new AbortController();
    let objectUrl: string | null = null;
    const settle = (shown: FramedDocument) => {
      if (!abort.signal.aborted) setFetched({ key, shown });
    };
    fetchFramedDocument(address, abort.signal, kind).then(
      (blob) => {
        if (abort.signal.aborted) return;
        objectUrl = URL.createObjectURL(blob);
        settle({ state: 'shown', src: objectUrl });
      },
      (error) => settle({ state: 'failed', reason: framedFailure(error) }),
    );
    return () => {
      abort.abort();
      if (objectUrl) URL.revokeObjectURL(objectUrl);
      // Opened again on the same address, the view waits for the new answer
      // instead of showing the old one (a given-up object address, an old failure).
      setFetched(null);
    };
  }, [address, kind, direct]);
  if (!address) return { state: 'failed', reason: 'fetch' };
  if (direct) return { state: 'shown', src: address };
  return fetched?.key === key ? fetched.shown : { state: 'loading' };
}
