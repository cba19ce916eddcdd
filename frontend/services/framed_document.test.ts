import { act, cleanup, renderHook } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({ inHost: true, fetch: vi.fn() }));
vi.mock('./host', () => ({ isInHost: () => host.inHost, hostFetch: host.fetch }));

import { fetchFramedDocument, useFramedDocument } from './framed_document';

const PDF = '%PDF-1.4\n1 0 obj << >> endobj\n%%EOF\n';
const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13];
const ADDRESS = 'http://127.0.0.1:4000/files/receipts/pay-1/0/r.pdf';

const answer = (body: BodyInit | null, init: ResponseInit = {}) => () => Promise.resolve(new Response(body, init));
const refuse = (message: string) => () => Promise.reject(new Error(message));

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

  it('asks the host for the address itself, at low priority, with the caller\'s abort signal', async () => {
    host.fetch.mockImplementation(answer(PDF));
    const abort = new AbortController();
    expect(await blobText(await fetchFramedDocument(ADDRESS, abort.signal))).toBe(PDF);
    expect(host.fetch).toHaveBeenCalledWith(ADDRESS, { method: 'GET', signal: abort.signal, priority: 'low' });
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
    expect(view.result.current).toEqual({ state: 'failed' });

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

  it('outside the host: the address itself, nothing fetched', () => {
    host.inHost = false;
    const view = renderHook(() => useFramedDocument(ADDRESS));
    expect(view.result.current).toEqual({ state: 'shown', src: ADDRESS });
    expect(host.fetch).not.toHaveBeenCalled();
  });
});
