// @vitest-environment node
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { BODY_TOO_LARGE, HOST_STORE_LIMIT_BYTES, readBodyInPieces, readBodyWithin } from './bounded_body';

// A body in the given pieces, counting how many were pulled and whether the reader gave up.
function pieces(parts: number[][], headers: Record<string, string> = {}) {
  const seen = { pulled: 0, cancelled: false };
  let i = 0;
  const body = new ReadableStream<Uint8Array>({
    pull(c) {
      seen.pulled++;
      if (i < parts.length) c.enqueue(new Uint8Array(parts[i++]));
      else c.close();
    },
    cancel: () => void (seen.cancelled = true),
  }, { highWaterMark: 0 });
  return { response: new Response(body, { headers }), seen };
}

describe('readBodyWithin', () => {
  it.each([
    ['in pieces without a length', [[1, 2], [3], [4, 5]], {}, 9],
    ['with its exact length', [[1, 2], [3, 4, 5]], { 'content-length': '5' }, 9],
    ['shorter than its length', [[1, 2, 3, 4, 5]], { 'content-length': '9' }, 9],
    ['longer than its length', [[1, 2], [3, 4], [5]], { 'content-length': '3' }, 9],
    ['of the limit exactly', [[1, 2, 3], [4, 5]], {}, 5],
    ['of the limit exactly, declared', [[1, 2, 3], [4, 5]], { 'content-length': '5' }, 5],
  ])('reads a body %s whole', async (_name, parts, headers, limit) => {
    const { response } = pieces(parts, headers);
    expect(Array.from(await readBodyWithin(response, limit))).toEqual([1, 2, 3, 4, 5]);
  });

  it('gives up as soon as the body passes the limit and cancels the rest', async () => {
    const { response, seen } = pieces([[1, 2, 3], [4, 5], [6], [7], [8]]);
    await expect(readBodyWithin(response, 5)).rejects.toThrow(BODY_TOO_LARGE);
    expect(seen).toEqual({ pulled: 3, cancelled: true });
  });

  it('takes the host ending a body at its own bound as too large, and any other failure as it is', async () => {
    const failing = (message: string) => new Response(new ReadableStream<Uint8Array>({
      start(c) { c.enqueue(new Uint8Array([1])); c.error(new Error(message)); },
    }));
    await expect(readBodyWithin(failing('the response body is larger than the host can take (256 MiB)'))).rejects.toThrow(BODY_TOO_LARGE);
    await expect(readBodyWithin(failing('connection reset'))).rejects.toThrow('connection reset');
  });

  it('refuses a declared length above the limit without reading', async () => {
    const { response, seen } = pieces([[1]], { 'content-length': '6' });
    await expect(readBodyWithin(response, 5)).rejects.toThrow(BODY_TOO_LARGE);
    expect(seen).toEqual({ pulled: 0, cancelled: true });
  });

  it('uses the host\'s upload bound as its limit', () => {
    const header = readFileSync(new URL('../../src/host/page_uploads.hpp', import.meta.url), 'utf8');
    const bound = /kMaxUploadBytes = std::size_t\{(\d+)\} << (\d+);/.exec(header);
    expect(bound).not.toBeNull();
    expect(HOST_STORE_LIMIT_BYTES).toBe(Number(bound![1]) * 2 ** Number(bound![2]));
  });
});

describe('readBodyInPieces', () => {
  it.each([
    ['without a length', [[1, 2], [3], [4, 5, 6, 7]], {}, [[1, 2, 3], [4, 5, 6], [7]]],
    ['with its exact length', [[1, 2, 3, 4], [5, 6, 7]], { 'content-length': '7' }, [[1, 2, 3], [4, 5, 6], [7]]],
    ['longer than its length', [[1, 2, 3, 4], [5, 6, 7]], { 'content-length': '2' }, [[1, 2], [3, 4, 5], [6, 7]]],
    ['empty', [], {}, []],
  ])('hands a body %s on in pieces of their own', async (_name, parts, headers, expected) => {
    const { response } = pieces(parts, headers);
    const got: Uint8Array[] = [];
    expect(await readBodyInPieces(response, (piece) => void got.push(piece), 9, 3)).toBe(expected.flat().length);
    expect(got.map((piece) => Array.from(piece))).toEqual(expected);
    expect(got.every((piece) => piece.byteOffset === 0 && piece.byteLength === piece.buffer.byteLength)).toBe(true);
  });

  it('stops at the limit, or at a piece refused, and cancels the rest', async () => {
    const over = pieces([[1, 2, 3], [4, 5], [6], [7], [8]]);
    await expect(readBodyInPieces(over.response, () => {}, 5, 2)).rejects.toThrow(BODY_TOO_LARGE);
    expect(over.seen).toEqual({ pulled: 3, cancelled: true });
    const refused = pieces([[1, 2], [3, 4], [5, 6]]);
    await expect(readBodyInPieces(refused.response, () => { throw new Error('not a document'); }, 9, 2)).rejects.toThrow('not a document');
    expect(refused.seen).toEqual({ pulled: 1, cancelled: true });
  });
});
