import { describe, expect, it } from 'vitest';
import { firstPageOfRange, frameAddress, isPreviewable, paperAspect, previewKind, printResultLayout, withPageAnchor } from './preview_rules';

describe('preview rules', () => {
  it.each([
    ['SCAN.PDF', '', 'pdf'],
    ['photo.bin', 'image/heic', 'image'],
    ['a.jpeg', null, 'image'],
    ['report.pdf', 'application/msword', 'none'],
    ['doc', 'application/pdf', 'pdf'],
    ['x.gif.txt', '', 'none'],
  ])('%s with %j is %s', (name, mime, kind) => {
    expect(previewKind(name, mime)).toBe(kind);
    expect(isPreviewable(name, mime)).toBe(kind !== 'none');
  });

  it.each([
    ['a3', 'landscape', { width: 420, height: 297 }],
    ['A5', 'portrait', { width: 148, height: 210 }],
    ['letter', 'auto', { width: 210, height: 297 }],
    [null, 'landscape', { width: 297, height: 210 }],
  ])('paper %s %s', (size, orientation, expected) => {
    expect(paperAspect(size, orientation)).toEqual(expected);
  });

  it.each([
    [undefined, null], ['', null], ['all', null], ['-4', null], ['3-5', 3], ['0', 1], [' 7,9,11', 7],
  ])('first page of %j is %j', (range, page) => {
    expect(firstPageOfRange(range)).toBe(page);
  });

  it('anchors a page unless the address already has a fragment', () => {
    expect(withPageAnchor('http://h/a.pdf', 3)).toBe('http://h/a.pdf#page=3');
    expect(withPageAnchor('http://h/a.pdf#zoom=1', 3)).toBe('http://h/a.pdf#zoom=1');
    expect(withPageAnchor('http://h/a.pdf', null)).toBe('http://h/a.pdf');
    // the frame shows the fetched bytes: the anchor is decided on the document's own address
    expect(frameAddress('blob:k/1', 'http://h/a.pdf', 3)).toBe('blob:k/1#page=3');
    expect(frameAddress('blob:k/1', 'http://h/a.pdf#zoom=1', 3)).toBe('blob:k/1#zoom=1');
    expect(frameAddress('blob:k/1', 'http://h/a.pdf#', 3)).toBe('blob:k/1#');
    expect(frameAddress('http://h/a.pdf#zoom=1', 'http://h/a.pdf#zoom=1', 3)).toBe('http://h/a.pdf#zoom=1');
    expect(frameAddress('http://h/a.pdf', 'http://h/a.pdf', null)).toBe('http://h/a.pdf');
  });

  it.each([
    [{}, { copies: 1, stacked: false, grey: false }],
    [{ copies: 2 }, { copies: 2, stacked: true }],
    [{ sides: 'duplex', copies: 0 }, { copies: 1, stacked: true }],
    [{ sides: 'simplex', color_mode: 'grayscale' }, { stacked: false, grey: true }],
  ])('sheet of %j', (options, expected) => {
    expect(printResultLayout(options)).toMatchObject(expected);
  });
});
