// WebKitGTK draws a right-to-left text run that ends in a positioned Arabic
// mark (the tanween of "نقداً", the kasra of "أخفِ") moved by that mark's
// offset: the whole word stands above (or below) its line. Such a run ends
// wherever the text or its font ends: at the end of a text node, or before a
// character drawn from the Latin face, such as a full stop. A zero-width
// non-joiner after a mark that ends a word gives the run a last glyph without
// offset; it changes neither the shapes of the letters nor what is read aloud.
// It does change the page's texts (and what is copied from them), so it runs
// only where the host says its web view needs it (`webViewNeedsMarkGuard`).

const MARK = '\u064B-\u065F\u0670';
// What may follow a mark inside a word: another mark, a joiner, a letter.
const IN_WORD = `${MARK}\u200C\u200D\u0620-\u064A\u066E\u066F\u0671-\u06D3\u06D5\u06EE\u06EF\u06FA-\u06FF\u0750-\u077F\u08A0-\u08FF\uFB50-\uFDFF\uFE70-\uFEFC`;
const WORD_FINAL_MARK = new RegExp(`[${MARK}](?![${IN_WORD}])`, 'g');
const NON_JOINER = '\u200C';

/** The text with a zero-width non-joiner after every mark that ends a word. */
export function guardMarks(text: string): string {
  return text.replace(WORD_FINAL_MARK, (mark) => mark + NON_JOINER);
}

const SKIPPED = new Set(['SCRIPT', 'STYLE', 'TEXTAREA']);

function guardNode(node: Node): void {
  if (node.nodeType === Node.TEXT_NODE) {
    const text = node as Text;
    if (text.parentElement && SKIPPED.has(text.parentElement.tagName)) return;
    const guarded = guardMarks(text.data);
    if (guarded !== text.data) text.data = guarded;
    return;
  }
  if (node.nodeType !== Node.ELEMENT_NODE || SKIPPED.has((node as Element).tagName)) return;
  const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
  for (let current = walker.nextNode(); current; current = walker.nextNode()) guardNode(current);
}

/** Guards every text under `root`, now and as the page changes; gives the function that stops it. */
export function startMarkGuard(root: Node): () => void {
  guardNode(root);
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'characterData') guardNode(record.target);
      else record.addedNodes.forEach(guardNode);
    }
  });
  observer.observe(root, { subtree: true, childList: true, characterData: true });
  return () => observer.disconnect();
}
