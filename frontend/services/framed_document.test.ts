import { act, cleanup, renderHook } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({ inHost: true, fetch: vi.fn() }));
vi.mock('./host', () => ({ isInHost: () => host.inHost, hostFetch: host.fetch }));

import { HOST_STORE_LIMIT_BYTES } from './bounded_body';
import { REQUEST_TIMEOUT_MS } from './config';
import { fetchFramedDocument, framedFailure, useFramedDocument } from './framed_document';

const PDF = '%PDF-1.4\n1 0 obj << >> endobj\n%%EOF\n';
const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13];
const ADDRESS = 'http://127.0.0.1:4000/files/receipts/pay-1/0/r.pdf';

const answer = (body: BodyInit | null, init: ResponseInit = {}) => () => Promise.resolve(new Response(body, init));
const refuse = (message: string) => () => Promise.reject(new Error(message));
// A host that never answers, as the host's service behaves: its abort ends the wait.
const hangs = (_url: string, init: { signal: AbortSignal }) => new Promise<Response>((_, reject) => {
  init.signal.addEventListener('abort', () => reject(new Error('Request cancelled')));
});

async function blobText(blob: Blob) {
  return new TextDecoder('latin1').decode(await blob.arrayBuffer());
}

beforeEach(() => {
  host.inHost = true;
  host.fetch.mockReset();
});

afterEach(() => cleanup());

describe('fetchFramedDocument', () => {
  it.each([
    ['a PDF, whatever type the server claims', answer(PDF, { headers: { 'content-type': 'text/html' } }), 'application/pdf'],
    ['a PNG image', answer(new Uint8Array(PNG), { headers: { 'content-type': 'image/png' } }), 'image/png'],
    ['an HTML page', answer('<!doctype html><script>parent.x = 1</script>', { headers: { 'content-type': 'application/pdf' } }), null],
    ['an error page of a PDF address', answer('%PDF- not found', { status: 404 }), null],
    ['an empty body', answer(''), null],
    ['a PDF signature with a blank ahead', answer(` ${PDF}`), null],
    ['a redirect the service did not follow (to file:)', answer(null, { status: 302, headers: { location: 'file:///etc/hostname' } }), null],
    ['a refused redirect (to file:)', refuse('redirect to a non-web address refused: file:///etc/hostname'), null],
    ['a failed request', refuse('url not allowed on the configured scope'), null],
  ])('%s', async (_name, respond, type) => {
    host.fetch.mockImplementation(respond);
    const shown = fetchFramedDocument(ADDRESS);
    if (type === null) {
      await expect(shown).rejects.toThrow();
      return;
    }
    const blob = await shown;
    expect(blob.type).toBe(type);
    expect(blob.size).toBeGreaterThan(0);
  });

  it('asks the host for the address itself, at low priority, and gives up when the caller does', async () => {
    host.fetch.mockImplementation(answer(PDF));
    expect(await blobText(await fetchFramedDocument(ADDRESS))).toBe(PDF);
    expect(host.fetch).toHaveBeenCalledWith(ADDRESS, { method: 'GET', signal: expect.any(AbortSignal), priority: 'low' });
    host.fetch.mockImplementation(hangs);
    const abort = new AbortController();
    const shown = fetchFramedDocument(ADDRESS, abort.signal);
    abort.abort();
    await expect(shown).rejects.toThrow('Request cancelled');
  });

  it.each([
    ['a failure status', answer('%PDF-1.4', { status: 404 }), 'document', 'fetch'],
    ['a refused request', refuse('url not allowed on the configured scope'), 'document', 'fetch'],
    ['a length above the host\'s store bound', answer(PDF, { headers: { 'content-length': String(HOST_STORE_LIMIT_BYTES + 1) } }), 'document', 'fetch'],
    ['a web page', answer('<!doctype html>'), 'document', 'type'],
    ['a PDF where an image is shown', answer(PDF), 'image', 'type'],
  ] as const)('%s fails as a %s of the %s', async (_name, respond, kind, reason) => {
    host.fetch.mockImplementation(respond);
    const error = await fetchFramedDocument(ADDRESS, undefined, kind).catch((e: unknown) => e);
    expect(framedFailure(error)).toBe(reason);
  });

  it('gives up on an endless body once it passes the host\'s store bound, reading no further', async () => {
    const piece = new Uint8Array(1 << 20).fill(0x20);
    piece.set(new TextEncoder().encode('%PDF-1.4\n'));
    let pulled = 0;
    let cancelled = false;
    const endless = new ReadableStream<Uint8Array>({
      pull: (c) => void (pulled++, c.enqueue(piece)),
      cancel: () => void (cancelled = true),
    }, { highWaterMark: 0 });
    host.fetch.mockImplementation(answer(endless));
    const error = await fetchFramedDocument(ADDRESS).catch((e: unknown) => e);
    expect(framedFailure(error)).toBe('fetch');
    expect(cancelled).toBe(true);
    expect(pulled).toBe(HOST_STORE_LIMIT_BYTES / piece.length + 1);
  });

  describe('a stalled document host', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it('that never answers fails within the request limit', async () => {
      host.fetch.mockImplementation(hangs);
      const shown = fetchFramedDocument(ADDRESS).catch((e: unknown) => e);
      await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
      expect(framedFailure(await shown)).toBe('fetch');
    });

    it('whose body stops fails within the request limit of its last bytes; a body still coming does not', async () => {
      const encoder = new TextEncoder();
      let push!: (text: string | null) => void;
      const body = new ReadableStream<Uint8Array>({
        start: (c) => void (push = (text) => (text === null ? c.close() : c.enqueue(encoder.encode(text)))),
      });
      host.fetch.mockImplementation(answer(body));
      let settled: unknown = 'pending';
      void fetchFramedDocument(ADDRESS).then((blob) => (settled = blob), (e: unknown) => (settled = e));
      push('%PDF-1.4\n');
      for (let i = 0; i < 3; i++) {
        await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS - 1_000);
        push(' ');
      }
      await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS - 1_000);
      expect(settled).toBe('pending');
      await vi.advanceTimersByTimeAsync(1_000);
      expect(framedFailure(settled)).toBe('fetch');
    });
  });
});

describe('useFramedDocument', () => {
  let made: string[];
  let revoked: string[];
  beforeEach(() => {
    made = [];
    revoked = [];
    URL.createObjectURL = vi.fn(() => {
      made.push(`blob:kalvo://localhost/${made.length + 1}`);
      return made[made.length - 1];
    }) as typeof URL.createObjectURL;
    URL.revokeObjectURL = vi.fn((url: string) => void revoked.push(url));
  });

  const settle = () => act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });

  it('in the host: loading, then an object address that is given up on a new address and when the frame goes', async () => {
    host.fetch.mockImplementation(answer(PDF));
    const view = renderHook(({ address }: { address: string | null }) => useFramedDocument(address), { initialProps: { address: ADDRESS } });
    expect(view.result.current).toEqual({ state: 'loading' });
    await settle();
    expect(view.result.current).toEqual({ state: 'shown', src: made[0] });

    host.fetch.mockImplementation(answer('<html>'));
    view.rerender({ address: `${ADDRESS}?second` });
    expect(view.result.current).toEqual({ state: 'loading' });
    expect(revoked).toEqual([made[0]]);
    await settle();
    expect(view.result.current).toEqual({ state: 'failed', reason: 'type' });

    host.fetch.mockImplementation(answer(PDF));
    view.rerender({ address: ADDRESS });
    await settle();
    view.unmount();
    expect(made).toHaveLength(2);
    expect(revoked).toEqual(made);
  });

  it('in the host: an answer that arrives after the frame has gone makes no object address', async () => {
    let release!: () => void;
    host.fetch.mockImplementation(() => new Promise((resolve) => {
      release = () => resolve(new Response(PDF));
    }));
    const view = renderHook(() => useFramedDocument(ADDRESS));
    view.unmount();
    release();
    await settle();
    expect(made).toEqual([]);
  });

  it('in the host: opened again on the same address, waits for the new answer, not the old one', async () => {
    host.fetch.mockImplementation(answer('', { status: 404 }));
    const view = renderHook(({ address }: { address: string | null }) => useFramedDocument(address), { initialProps: { address: ADDRESS as string | null } });
    await settle();
    expect(view.result.current).toEqual({ state: 'failed', reason: 'fetch' });
    view.rerender({ address: null });
    host.fetch.mockImplementation(answer(PDF));
    view.rerender({ address: ADDRESS });
    expect(view.result.current).toEqual({ state: 'loading' });
    await settle();
    expect(view.result.current).toEqual({ state: 'shown', src: made[0] });
    view.rerender({ address: null });
    view.rerender({ address: ADDRESS });
    expect(view.result.current).toEqual({ state: 'loading' });
    await settle();
    expect(view.result.current).toEqual({ state: 'shown', src: made[1] });
    expect(revoked).toEqual([made[0]]);
  });

  it('outside the host: the address itself, nothing fetched', () => {
    host.inHost = false;
    const view = renderHook(() => useFramedDocument(ADDRESS));
    expect(view.result.current).toEqual({ state: 'shown', src: ADDRESS });
    expect(host.fetch).not.toHaveBeenCalled();
  });
});
