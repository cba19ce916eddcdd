// A customer's document shown in a frame of the page. Inside the host a frame
// never loads the remote address itself: the web view would follow whatever
// redirect the address answers (a local file's address among them), and such
// a refused redirect takes the web process down. The bytes come through the
// host's HTTP service instead (its scope, and redirects to web addresses
// only), are checked to be a PDF or an image, and the frame shows them from
// an object address of the page. Outside the host the frame loads the address
// as before.
import { useEffect, useState } from 'preact/hooks';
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

/** The document at `address` as a blob of its own type; fails on a failed request, a failure status or other bytes. */
export async function fetchFramedDocument(address: string, signal?: AbortSignal): Promise<Blob> {
  const response = await hostFetch(address, { method: 'GET', signal, priority: 'low' });
  if (!response.ok) throw new Error(`document answered ${response.status}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  const type = framedType(bytes);
  if (!type) throw new Error('not a PDF or an image');
  return new Blob([bytes], { type });
}

export type FramedDocument =
  | { state: 'loading' }
  | { state: 'shown'; src: string }
  | { state: 'failed' };

/**
 * What the frame shows for `address` (null: nothing): outside the host the
 * address itself; inside it an object address of the fetched bytes, given up
 * when the address changes or the frame goes.
 */
export function useFramedDocument(address: string | null): FramedDocument {
  const direct = !address || !isInHost();
  // Keyed by the address, so that a new address never shows the old one's bytes.
  const [fetched, setFetched] = useState<{ address: string; shown: FramedDocument } | null>(null);
  useEffect(() => {
    if (direct || !address) return undefined;
    const abort = new AbortController();
    let objectUrl: string | null = null;
    const settle = (shown: FramedDocument) => {
      if (!abort.signal.aborted) setFetched({ address, shown });
    };
    fetchFramedDocument(address, abort.signal).then(
      (blob) => {
        if (abort.signal.aborted) return;
        objectUrl = URL.createObjectURL(blob);
        settle({ state: 'shown', src: objectUrl });
      },
      () => settle({ state: 'failed' }),
    );
    return () => {
      abort.abort();
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
  }, [address, direct]);
  if (!address) return { state: 'failed' };
  if (direct) return { state: 'shown', src: address };
  return fetched?.address === address ? fetched.shown : { state: 'loading' };
}
