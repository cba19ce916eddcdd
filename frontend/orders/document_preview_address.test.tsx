import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import { DocumentPreview } from './document_preview';
import { isWebDocumentAddress } from './preview_rules';

afterEach(cleanup);

// Addresses of customers' documents come from the back end; only web ones
// may reach a frame or an image of the app's page.
const hostile = [
  'javascript:parent.__KALVO__&&fetch("http://x/"+localStorage.length)//a.pdf',
  ' JavaScript:alert(1)//x.pdf',
  'data:text/html,<script>alert(1)</script>#a.pdf',
  'blob:kalvo://localhost/1234#a.pdf',
  'kalvo://localhost/index.html#a.pdf',
  'file:///etc/passwd#a.pdf',
  '/relative/a.pdf',
];

describe('document addresses', () => {
  const cases: [string, boolean][] = [
    ['https://files.kalvo.om/a.pdf', true],
    ['http://127.0.0.1:4000/a.png', true],
    ...hostile.map((src): [string, boolean] => [src, false]),
  ];
  it.each(cases)('%s is a web document address: %s', (src, expected) => {
    expect(isWebDocumentAddress(src)).toBe(expected);
  });

  it.each(hostile)('the preview shows no frame and no image for %s', (src) => {
    for (const printOptions of [undefined, { copies: 2 }]) {
      render(
        <LanguageProvider>
          <DocumentPreview open onClose={() => {}} title="a.pdf" src={src} printOptions={printOptions} />
        </LanguageProvider>,
      );
      expect(document.querySelector('iframe')).toBeNull();
      expect(document.querySelector('img')).toBeNull();
      expect(screen.getByText('تعذر عرض المعاينة')).toBeTruthy();
      expect(screen.queryAllByRole('tab')).toEqual([]);
      cleanup();
    }
  });
});
