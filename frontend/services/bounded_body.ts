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
 * The pieces of a body as they arrive, failing with BODY_TOO_LARGE as soon
 * as more than `limit` bytes have come (or at once when the declared length
 * says so); the rest of the body is then cancelled, never read. So is it
 * when the caller stops early.
 */
async function* boundedChunks(response: Response, limit: number): AsyncGenerator<Uint8Array> {
  const declared = declaredLength(response);
  if (declared !== null && declared > limit) {
    await response.body?.cancel().catch(() => {});
    throw new Error(BODY_TOO_LARGE);
  }
  if (!response.body) return;
  const reader = response.body.getReader();
  let total = 0;
  let ended = false;
  try {
    for (;;) {
      const { done, value } = await reader.read().catch((err: unknown) => {
        throw overBound(err) ? new Error(BODY_TOO_LARGE) : err;
      });
      if (done) {
        ended = true;
        return;
      }
      total += value.length;
      if (total > limit) throw new Error(BODY_TOO_LARGE);
      yield value;
    }
  } finally {
    if (!ended) await reader.cancel().catch(() => {});
  }
}

/**
 * The whole body of `response` as bytes, within `limit` (see boundedChunks).
 * `onBytes` is told of every piece that arrives.
 */
export async function readBodyWithin(
  response: Response,
  limit = HOST_STORE_LIMIT_BYTES,
  onBytes?: () => void,
): Promise<Uint8Array> {
  const declared = declaredLength(response);
  // With a declared length the bytes go straight into one buffer of that
  // size, so a large document is held once rather than as chunks and a copy.
  let buffer = declared !== null && declared <= limit ? new Uint8Array(declared) : null;
  const chunks: Uint8Array[] = [];
  let total = 0;
  for await (const value of boundedChunks(response, limit)) {
    onBytes?.();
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

/** The size of the pieces readBodyInPieces hands on, but for the last. */
export const BODY_PIECE_BYTES = 4 * 1024 * 1024;

/**
 * Reads the body of `response` within `limit` (see boundedChunks) and hands
 * it on in pieces of `pieceBytes` (the last may be shorter), each a buffer of
 * its own that the caller may keep or give away; `onPiece` is awaited before
 * the body is read further, and its failure cancels the rest. Gives the
 * body's length. Only one piece is held here at a time, so a large document
 * never has to be in the page whole.
 */
export async function readBodyInPieces(
  response: Response,
  onPiece: (piece: Uint8Array) => Promise<void> | void,
  limit = HOST_STORE_LIMIT_BYTES,
  pieceBytes = BODY_PIECE_BYTES,
): Promise<number> {
  const declared = declaredLength(response);
  // The last piece of a body that keeps to its declared length is made at its size.
  const nextPiece = (sent: number) =>
    new Uint8Array(declared !== null && declared > sent ? Math.min(pieceBytes, declared - sent) : pieceBytes);
  let piece: Uint8Array | null = null;
  let filled = 0;
  let total = 0;
  for await (const value of boundedChunks(response, limit)) {
    for (let at = 0; at < value.length;) {
      piece ??= nextPiece(total + at);
      const n = Math.min(value.length - at, piece.length - filled);
      piece.set(value.subarray(at, at + n), filled);
      filled += n;
      at += n;
      if (filled === piece.length) {
        const full = piece;
        piece = null;
        filled = 0;
        await onPiece(full);
      }
    }
    total += value.length;
  }
  if (piece && filled > 0) await onPiece(piece.slice(0, filled));
  return total;
}
