import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import { DocumentPreview, type DocumentPreviewProps } from './document_preview';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function show(props: Partial<DocumentPreviewProps>) {
  const onClose = vi.fn();
  const view = render(
    <LanguageProvider>
      <DocumentPreview open onClose={onClose} title="a.pdf" src="http://h/a.pdf" {...props} />
    </LanguageProvider>,
  );
  return { onClose, view };
}

const tabs = () => screen.queryAllByRole('tab').map((t) => [t.textContent, t.getAttribute('aria-selected')]);

describe('DocumentPreview', () => {
  it('starts on the print result with options, and shows the document without', () => {
    show({ printOptions: { page_range: '3-5', copies: 2, paper_size: 'a3', orientation: 'landscape' } });
    expect(tabs()).toEqual([['المستند', 'false'], ['نتيجة الطباعة', 'true']]);
    expect(document.querySelector('.print-result__frame')!.getAttribute('src')).toBe('http://h/a.pdf#page=3');
    expect(screen.getByTestId('print-sheet').getAttribute('data-stacked')).toBe('true');
    expect(screen.getByText('×2')).toBeTruthy();
    expect(screen.getByText('A3')).toBeTruthy();
    fireEvent.click(screen.getByText('المستند'));
    expect(document.querySelector('.doc-preview__frame')!.getAttribute('src')).toBe('http://h/a.pdf');
    cleanup();
    show({});
    expect(tabs()).toEqual([]);
  });

  it.each([
    ['no address', { src: null }, 'لا يوجد ملف للمعاينة'],
    ['a type that cannot be shown', { title: 'a.pdf', mime: 'application/zip' }, 'تعذر عرض المعاينة'],
  ])('%s shows its block and no tabs, whatever the options', (_n, props, text) => {
    show({ ...props, printOptions: { copies: 1 } });
    expect(screen.getByText(text)).toBeTruthy();
    expect(tabs()).toEqual([]);
  });

  it('returns to the result tab when the file changes', () => {
    const { view, onClose } = show({ printOptions: {} });
    fireEvent.click(screen.getByText('المستند'));
    view.rerender(
      <LanguageProvider>
        <DocumentPreview open onClose={onClose} title="b.png" src="http://h/b.png" printOptions={{}} />
      </LanguageProvider>,
    );
    expect(tabs()[1]).toEqual(['نتيجة الطباعة', 'true']);
    expect(document.querySelector('.print-result__image')!.getAttribute('src')).toBe('http://h/b.png');
  });

  it('holds Escape and presses back around the page print dialog', () => {
    vi.useFakeTimers();
    const { onClose } = show({});
    const outer = vi.fn();
    window.addEventListener('pointerdown', outer);
    window.dispatchEvent(new Event('beforeprint'));
    vi.advanceTimersByTime(4_900);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.pointerDown(document.body);
    expect(onClose).not.toHaveBeenCalled();
    expect(outer).not.toHaveBeenCalled();
    window.dispatchEvent(new Event('afterprint')); // 800 ms more from the dialog's close
    vi.advanceTimersByTime(200);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    vi.advanceTimersByTime(700);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    window.removeEventListener('pointerdown', outer);
  });
});
