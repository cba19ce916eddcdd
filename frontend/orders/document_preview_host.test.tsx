import { act, cleanup, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';

const host = vi.hoisted(() => ({ fetch: vi.fn() }));
vi.mock('../services/host', async (original) => ({
  ...(await original<typeof import('../services/host')>()),
  isInHost: () => true,
  hostFetch: host.fetch,
}));

import { REQUEST_TIMEOUT_MS } from '../services/config';
import { DocumentPreview } from './document_preview';

const SRC = 'http://127.0.0.1:4000/files/orders/o1/0/a.pdf';
const settle = () => act(async () => {
  await new Promise((r) => setTimeout(r, 0));
});
const show = (printOptions?: { page_range?: string }, file: { src?: string; title?: string; mime?: string } = {}) => render(
  <LanguageProvider>
    <DocumentPreview open onClose={() => {}} title={file.title ?? 'a.pdf'} src={file.src ?? SRC} mime={file.mime ?? 'application/pdf'}
      printOptions={printOptions} />
  </LanguageProvider>,
);
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);
const IMAGE = { src: 'http://127.0.0.1:4000/files/orders/o1/0/a.png', title: 'a.png', mime: 'image/png' };
const HINT = 'المعاينة المباشرة متاحة لملفات PDF والصور فقط.';

beforeEach(() => {
  let n = 0;
  URL.createObjectURL = vi.fn(() => `blob:kalvo://localhost/${++n}`) as typeof URL.createObjectURL;
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => {
  cleanup();
  host.fetch.mockReset();
});

// Inside the host the frames show the bytes the host fetched, never the address.
describe('the document preview in the host', () => {
  it('loads, then frames the fetched PDF; the print result opens on the first page printed', async () => {
    host.fetch.mockImplementation(async () => new Response('%PDF-1.4\n%%EOF\n'));
    show();
    expect(screen.getByText('جاري التحميل...')).toBeTruthy();
    await settle();
    expect(document.querySelector('iframe.doc-preview__frame')!.getAttribute('src')).toBe('blob:kalvo://localhost/1');
    cleanup();
    show({ page_range: '3-5' });
    await settle();
    expect(document.querySelector('iframe.print-result__frame')!.getAttribute('src')).toBe('blob:kalvo://localhost/2#page=3');
    expect(host.fetch).toHaveBeenCalledWith(SRC, expect.objectContaining({ method: 'GET' }));
  });

  it('says the preview failed when the address answers something other than a PDF or an image', async () => {
    host.fetch.mockImplementation(async () => new Response('<html>moved</html>', { headers: { 'content-type': 'application/pdf' } }));
    show();
    await settle();
    expect(document.querySelector('iframe')).toBeNull();
    expect(screen.getByText('تعذر عرض المعاينة')).toBeTruthy();
  });

  it('shows images from the bytes the host fetched, in the document and the print result, never from their address', async () => {
    host.fetch.mockImplementation(async () => new Response(PNG.slice()));
    show(undefined, IMAGE);
    await settle();
    expect(document.querySelector('.doc-preview__image img')!.getAttribute('src')).toBe('blob:kalvo://localhost/1');
    cleanup();
    show({}, IMAGE);
    await settle();
    expect(document.querySelector('img.print-result__image')!.getAttribute('src')).toBe('blob:kalvo://localhost/2');
    expect(host.fetch.mock.calls.map((c) => c[0])).toEqual([IMAGE.src, IMAGE.src]);
    expect([...document.querySelectorAll('img')].map((i) => i.getAttribute('src'))).not.toContain(IMAGE.src);
  });

  it.each([
    ['an image that the host refuses', IMAGE, () => Promise.reject(new Error('url not allowed on the configured scope: http://10.0.0.5/a.png')), false],
    ['a PDF that answers 404', {}, async () => new Response('not found', { status: 404 }), false],
    ['a PDF the network lost', {}, () => Promise.reject(new Error('connection reset')), false],
    ['an image address that answers a PDF', IMAGE, async () => new Response('%PDF-1.4\n'), true],
  ])('%s: the preview failed, with the type hint only when the type was why', async (_name, file, respond, hint) => {
    host.fetch.mockImplementation(respond);
    show(undefined, file);
    await settle();
    expect(document.querySelector('img, iframe')).toBeNull();
    expect(screen.getByText('تعذر عرض المعاينة')).toBeTruthy();
    expect(screen.queryByText(HINT) !== null).toBe(hint);
  });

  it('gives up on a stalled document host within the request limit', async () => {
    vi.useFakeTimers();
    try {
      host.fetch.mockImplementation((_url: string, init: { signal: AbortSignal }) => new Promise((_, reject) => {
        init.signal.addEventListener('abort', () => reject(new Error('Request cancelled')));
      }));
      show();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS - 1_000);
      });
      expect(screen.getByText('جاري التحميل...')).toBeTruthy();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1_000);
      });
      expect(screen.queryByText('جاري التحميل...')).toBeNull();
      expect(screen.getByText('تعذر عرض المعاينة')).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });

  it('adds no page anchor to an address that already holds one', async () => {
    host.fetch.mockImplementation(async () => new Response('%PDF-1.4\n%%EOF\n'));
    show({ page_range: '3-5' }, { src: `${SRC}#zoom=50` });
    await settle();
    expect(document.querySelector('iframe.print-result__frame')!.getAttribute('src')).toBe('blob:kalvo://localhost/1#zoom=50');
    expect(host.fetch).toHaveBeenCalledWith(`${SRC}#zoom=50`, expect.anything());
  });
});
