import { act, cleanup, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';

const host = vi.hoisted(() => ({ fetch: vi.fn() }));
vi.mock('../services/host', async (original) => ({
  ...(await original<typeof import('../services/host')>()),
  isInHost: () => true,
  hostFetch: host.fetch,
}));

import { DocumentPreview } from './document_preview';

const SRC = 'http://127.0.0.1:4000/files/orders/o1/0/a.pdf';
const settle = () => act(async () => {
  await new Promise((r) => setTimeout(r, 0));
});
const show = (printOptions?: { page_range: string }) => render(
  <LanguageProvider>
    <DocumentPreview open onClose={() => {}} title="a.pdf" src={SRC} mime="application/pdf" printOptions={printOptions} />
  </LanguageProvider>,
);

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
});
