import { cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { FileName, IsolatedNumbers, numberRuns, splitFileName } from './bidi_text';

afterEach(cleanup);

describe('splitFileName', () => {
  it.each([
    ['تقرير نسخة النهائية المعتمدة.pdf', 'تقرير نسخة النهائية المعتمدة', '.pdf'],
    ['Thesis final v2.DOCX', 'Thesis final v2', '.DOCX'],
    ['archive.tar.gz', 'archive.tar', '.gz'],
    ['no extension', 'no extension', ''],
    ['.hidden', '.hidden', ''],
    ['ends with a dot.', 'ends with a dot.', ''],
    ['version 1.2 final', 'version 1.2 final', ''],
    ['ملف.نهائي', 'ملف.نهائي', ''],
    ['a.verylongext', 'a.verylongext', ''],
  ])('%j → %j + %j', (name, stem, extension) => {
    expect(splitFileName(name)).toEqual({ stem, extension });
  });
});

describe('FileName', () => {
  it('takes the direction of its text and keeps the extension apart from the part that is cut', () => {
    render(<FileName name="تقرير نسخة النهائية المعتمدة.pdf" class="x" />);
    const box = document.querySelector('.ui-file-name')!;
    expect(box.getAttribute('dir')).toBe('auto');
    expect(box.getAttribute('title')).toBe('تقرير نسخة النهائية المعتمدة.pdf');
    expect(box.classList.contains('x')).toBe(true);
    expect(box.querySelector('.ui-file-name__stem')!.textContent).toBe('تقرير نسخة النهائية المعتمدة');
    expect(box.querySelector('.ui-file-name__ext')!.textContent).toBe('.pdf');
    expect(box.textContent).toBe('تقرير نسخة النهائية المعتمدة.pdf');
  });
});

describe('numberRuns', () => {
  it.each([
    ['0.050 ر.ع / صفحة', [['0.050', true], [' ر.ع / صفحة', false]]],
    ['≈ 1,250.500 OMR', [['≈ ', false], ['1,250.500', true], [' OMR', false]]],
    ['A4 · 12 صفحة.', [['A', false], ['4', true], [' · ', false], ['12', true], [' صفحة.', false]]],
    ['ر.ع', [['ر.ع', false]]],
    ['', []],
  ] as const)('%j', (text, runs) => {
    expect(numberRuns(text)).toEqual(runs.map(([t, number]) => ({ text: t, number })));
  });

  it('sets only the numbers left to right', () => {
    render(<p><IsolatedNumbers text="الحالي: 0.050 ر.ع / صفحة" /></p>);
    const p = document.querySelector('p')!;
    expect(p.textContent).toBe('الحالي: 0.050 ر.ع / صفحة');
    expect([...p.querySelectorAll('.unicode-bidi-isolate')].map((e) => e.textContent)).toEqual(['0.050']);
  });
});
