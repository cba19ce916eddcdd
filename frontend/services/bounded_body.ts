// A document's body read with a ceiling. A back end can answer a document
// with a body that never ends; read whole it would grow the page without
// bound. The ceiling is the largest document the host can store for
// printing (its upload bound): anything larger could never be printed or
// shown anyway.

/** The host's upload bound: one stored document holds at most this many bytes. */
export const HOST_STORE_LIMIT_BYTES = 256 * 1024 * 1024;

/** Failure text (technical, so never shown as is) of a body over the ceiling. */
export const BODY_TOO_LARGE = 'document body larger than the host can store';

// The host ends a body that passes the same bound on its side, often before
// the page has counted that far; its stream then fails with this text.
const HOST_BODY_TOO_LARGE = 'the response body is larger than the host can take';

function overBound(err: unknown): boolean {
  return err instanceof Error && err.message.startsWith(HOST_BODY_TOO_LARGE);
}

function declaredLength(response: Response): number | null {
  const text = response.headers?.get('content-length');
  if (!text || !/^\s*\d+\s*$/.test(text)) return null;
  const value = Number(text);
  return Number.isSafeInteger(value) ? value : null;
}

function joined(chunks: Uint8Array[], total: number): Uint8Array {
  if (chunks.length === 1) return chunks[0];
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

/**
 * The whole body of `response` as bytes, failing with BODY_TOO_LARGE as soon
 * as more than `limit` bytes have come (or at once when its declared length
 * says so); the rest of the body is then cancelled, never read. `onBytes` is
 * told of every piece that arrives.
 */
export async function readBodyWithin(
  response: Response,
  limit = HOST_STORE_LIMIT_BYTES,
  onBytes?: () => void,
): Promise<Uint8Array> {
  const declared = declaredLength(response);
  if (declared !== null && declared > limit) {
    await response.body?.cancel().catch(() => {});
    throw new Error(BODY_TOO_LARGE);
  }
  if (!response.body) return new Uint8Array(0);
  const reader = response.body.getReader();
  // With a declared length the bytes go straight into one buffer of that
  // size, so a large document is held once rather than as chunks and a copy.
  let buffer = declared !== null ? new Uint8Array(declared) : null;
  const chunks: Uint8Array[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read().catch((err: unknown) => {
      throw overBound(err) ? new Error(BODY_TOO_LARGE) : err;
    });
    if (done) break;
    onBytes?.();
    if (total + value.length > limit) {
      await reader.cancel().catch(() => {});
      throw new Error(BODY_TOO_LARGE);
    }
    if (buffer && total + value.length <= buffer.length) {
      buffer.set(value, total);
    } else {
      // more than declared: keep what came so far as a chunk and go on in chunks
      if (buffer) chunks.push(buffer.subarray(0, total));
      buffer = null;
      chunks.push(value);
    }
    total += value.length;
  }
  if (buffer) return total === buffer.length ? buffer : buffer.subarray(0, total);
  return joined(chunks, total);
}
