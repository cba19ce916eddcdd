// Texts whose direction is their own, not the page's: file names, and the
// numbers inside a money or price text.
import { Fragment } from 'preact';
import { cx } from './classes';

const EXTENSION = /^\.[A-Za-z0-9]{1,8}$/;

/** "تقرير.pdf" → "تقرير" and ".pdf"; a name without a short Latin extension is all stem. */
export function splitFileName(name: string): { stem: string; extension: string } {
  const dot = name.lastIndexOf('.');
  const extension = dot > 0 ? name.slice(dot) : '';
  return EXTENSION.test(extension) ? { stem: name.slice(0, dot), extension } : { stem: name, extension: '' };
}

/**
 * A file name in its own direction, cut with an ellipsis at its logical end
 * while the extension stays in view. In a left-to-right page the name lines
 * up left to right (kit.css): an Arabic stem reads in its own direction and
 * the extension ends the line, as it does in a left-to-right paragraph.
 */
export function FileName({ name, class: extra }: { name: string; class?: string }) {
  const { stem, extension } = splitFileName(name);
  return (
    <span class={cx('ui-file-name', extra)} dir="auto" title={name}>
      <span class="ui-file-name__stem" dir="auto">{stem}</span>
      {extension && <span class="ui-file-name__ext">{extension}</span>}
    </span>
  );
}

const NUMBER = /\d(?:[\d.,]*\d)?/g;

/** The text cut into runs, each marked whether it is a number (digits with the dots and commas between them). */
export function numberRuns(text: string): { text: string; number: boolean }[] {
  const runs: { text: string; number: boolean }[] = [];
  let at = 0;
  for (const match of text.matchAll(NUMBER)) {
    const start = match.index ?? 0;
    if (start > at) runs.push({ text: text.slice(at, start), number: false });
    runs.push({ text: match[0], number: true });
    at = start + match[0].length;
  }
  if (at < text.length) runs.push({ text: text.slice(at), number: false });
  return runs;
}

/** The text in the surrounding direction, its numbers set left to right in isolated runs. */
export function IsolatedNumbers({ text }: { text: string }) {
  return (
    <>
      {numberRuns(text).map((run, i) =>
        run.number ? <span key={i} class="unicode-bidi-isolate">{run.text}</span> : <Fragment key={i}>{run.text}</Fragment>,
      )}
    </>
  );
}
