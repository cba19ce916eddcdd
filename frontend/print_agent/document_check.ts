// A document answer that cannot be the job's document: nothing, or a web
// page (a proxy's or a server's error page sent with status 200). Printing it
// would waste paper and tell the back end the order was printed.
import { PRINT_TEXTS } from './texts';

const HTML_TYPES = /^\s*(text\/html|application\/xhtml\+xml)\b/i;
const HTML_START = /^(<!doctype\s+html|<html[\s>]|<head[\s>]|<body[\s>])/i;

function startsLikeHtml(bytes: Uint8Array): boolean {
  let text = new TextDecoder('utf-8', { fatal: false }).decode(bytes.subarray(0, 512));
  text = text.replace(/^\uFEFF/, '').trimStart();
  // comments may stand before a page's doctype
  while (text.startsWith('<!--')) {
    const end = text.indexOf('-->');
    if (end < 0) return false;
    text = text.slice(end + 3).trimStart();
  }
  return HTML_START.test(text);
}

/** The failure text for a body that is not a document to print, else null. */
export function notADocument(bytes: Uint8Array, contentType: string | null): string | null {
  if (bytes.length === 0) return PRINT_TEXTS.emptyDocument;
  if ((contentType && HTML_TYPES.test(contentType)) || startsLikeHtml(bytes)) return PRINT_TEXTS.htmlDocument;
  return null;
}
