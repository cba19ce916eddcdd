// Measurements taken inside the page, for the layout checks. Each function is
// handed to page.evaluate(), so it uses nothing from this module's scope.

/**
 * What sticks out of a card sideways: a card or a scroller inside it that
 * scrolls or clips horizontally, or a box that reaches past the card's edge.
 * Text cut with an ellipsis is a fitted box, not an overflow. Gives one line
 * per fault, naming the element by its classes and text.
 */
export function cardOverflows() {
  const slack = 1;
  const name = (el) => {
    const classes = typeof el.className === 'string' ? el.className.trim().split(/\s+/).slice(0, 2).join('.') : '';
    const text = (el.textContent || '').trim().replace(/\s+/g, ' ').slice(0, 40);
    return `${el.tagName.toLowerCase()}${classes ? `.${classes}` : ''} "${text}"`;
  };
  // Boxes that paint outside themselves on purpose.
  const decorative = (el) => el.closest('.progress-track') !== null;
  const faults = [];
  for (const card of document.querySelectorAll('.ui-card')) {
    const box = card.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    const where = `in ${name(card)}`;
    if (card.scrollWidth > card.clientWidth + slack) faults.push(`${where}: the card is ${card.scrollWidth - card.clientWidth}px too narrow`);
    const walk = (el) => {
      for (const child of el.children) {
        const rect = child.getBoundingClientRect();
        if (rect.width === 0 && rect.height === 0) continue;
        if (decorative(child)) continue;
        if (rect.left < box.left - slack || rect.right > box.right + slack) {
          faults.push(`${where}: ${name(child)} reaches ${Math.round(Math.max(box.left - rect.left, rect.right - box.right))}px past the card`);
          continue;
        }
        const style = getComputedStyle(child);
        const clips = style.overflowX !== 'visible';
        const cut = style.textOverflow === 'ellipsis' || child.closest('[data-fits-by-ellipsis]') !== null;
        if (clips && !cut && child.scrollWidth > child.clientWidth + slack) {
          faults.push(`${where}: ${name(child)} holds ${child.scrollWidth - child.clientWidth}px more than it shows sideways`);
          continue;
        }
        // Inside a box that cuts its text with an ellipsis the text may run on.
        if (!(clips && cut)) walk(child);
      }
    };
    walk(card);
  }
  return faults;
}

/** Whether the document itself is wider or taller than the window. */
export function documentOverflow() {
  const root = document.documentElement;
  return { width: root.scrollWidth - innerWidth, height: root.scrollHeight - innerHeight };
}

/** The open dialog layer: its box against the window, what is at the window's corners, where the focus is. */
export function dialogCover() {
  const layer = document.querySelector('.ui-modal');
  if (!layer) return null;
  const box = layer.getBoundingClientRect();
  const points = [[2, 2], [innerWidth - 3, 2], [2, innerHeight - 3], [innerWidth - 3, innerHeight - 3], [innerWidth / 2, innerHeight / 2]];
  const covered = points.every(([x, y]) => layer.contains(document.elementFromPoint(x, y)));
  const active = document.activeElement;
  return {
    box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom },
    window: { width: innerWidth, height: innerHeight },
    covered,
    focusInside: !!active && layer.contains(active),
    focus: active ? `${active.tagName.toLowerCase()} ${(active.getAttribute('aria-label') || active.textContent || '').trim().slice(0, 30)}` : null,
  };
}

/**
 * The controls of the topmost open dialog that a toast covers: points inside
 * each control (its centre and near its corners) where a click would land on
 * a toast. Also says how many cards the stack holds and whether it is held
 * out of sight.
 */
export function toastsOverDialog() {
  const layers = document.querySelectorAll('.ui-modal');
  const layer = layers[layers.length - 1] ?? null;
  const stack = document.querySelector('.toast-stack');
  const cards = stack ? stack.querySelectorAll('.toast-card').length : 0;
  const held = !!stack && getComputedStyle(stack).visibility === 'hidden';
  const covered = [];
  if (layer && stack) {
    for (const el of layer.querySelectorAll('a[href], button, input, select, textarea, [role="tab"]')) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      const points = [[0.5, 0.5], [0.1, 0.2], [0.9, 0.2], [0.1, 0.8], [0.9, 0.8]].map(([fx, fy]) => [r.left + r.width * fx, r.top + r.height * fy]);
      if (points.some(([x, y]) => stack.contains(document.elementFromPoint(x, y)))) {
        covered.push((el.getAttribute('aria-label') || el.textContent || el.tagName).trim().slice(0, 30));
      }
    }
  }
  return { dialog: !!layer, cards, held, covered };
}

/** Whether a click at the middle of every element matching `selector` would reach it rather than a toast. */
export function uncovered(selector) {
  return [...document.querySelectorAll(selector)].every((el) => {
    const r = el.getBoundingClientRect();
    return el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
  });
}

/** The left edges of the given characters of the element's text, in text order: the visual order of a run. */
export function characterLefts([selector, characters]) {
  const el = document.querySelector(selector);
  if (!el) return null;
  const out = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.data.length; i++) {
      if (!characters.includes(node.data[i])) continue;
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const r = range.getBoundingClientRect();
      out.push({ ch: node.data[i], left: Math.round(r.left), top: Math.round(r.top) });
    }
  }
  return out;
}
