// The layer under every dialog: drawn at the document's top level, so that
// no screen's stacking context or animation confines it to part of the
// window, and holding the keyboard while it is open. Escape and clicks on the
// backdrop stay with each dialog, since they close some dialogs and not others.
import type { ComponentChildren } from 'preact';
import { createPortal } from 'preact/compat';
import { useLayoutEffect, useRef } from 'preact/hooks';
import './modal.css';

/** Set on the root element while a dialog is open. */
export const MODAL_OPEN_CLASS = 'ui-modal-open';
/** Marks the page's scrolling boxes that stop scrolling while a dialog covers them. */
export const UNDER_MODAL = 'data-under-modal';

// Open layers, the topmost last: only the topmost one holds the focus.
const layers: HTMLElement[] = [];
const watchers = new Set<() => void>();

function layersChanged() {
  for (const watcher of Array.from(watchers)) watcher();
}

/** The topmost open dialog layer, or none. */
export function topLayer(): HTMLElement | null {
  return layers[layers.length - 1] ?? null;
}

/** Calls `watcher` after every opening and closing of a layer; returns the way to stop. */
export function watchLayers(watcher: () => void): () => void {
  watchers.add(watcher);
  return () => watchers.delete(watcher);
}

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'iframe',
  '[tabindex]',
  '[contenteditable="true"]',
].join(',');

function shown(el: HTMLElement): boolean {
  if (el.closest('[hidden], [inert]')) return false;
  const check = (el as HTMLElement & { checkVisibility?: (o?: object) => boolean }).checkVisibility;
  return typeof check === 'function' ? check.call(el, { visibilityProperty: true }) : true;
}

/** The elements inside `root` that Tab moves between, in document order. */
export function tabStops(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => el.tabIndex >= 0 && shown(el));
}

// Overlay scroll bars (the web view's on Linux) are painted after the whole
// page, over any layer; the boxes behind a dialog that could show one stop
// scrolling until the last dialog closes, keeping their place.
function stillBackground() {
  for (const top of Array.from(document.body.children)) {
    if (top.classList.contains('ui-modal')) continue;
    for (const el of [top, ...Array.from(top.querySelectorAll('*'))] as HTMLElement[]) {
      if (el.scrollHeight <= el.clientHeight && el.scrollWidth <= el.clientWidth) continue;
      const style = getComputedStyle(el);
      if (/auto|scroll/.test(`${style.overflowX} ${style.overflowY}`)) el.setAttribute(UNDER_MODAL, '');
    }
  }
}

function releaseBackground() {
  for (const el of Array.from(document.querySelectorAll(`[${UNDER_MODAL}]`))) el.removeAttribute(UNDER_MODAL);
}

function panelOf(layer: HTMLElement): HTMLElement {
  return layer.querySelector<HTMLElement>('[role="dialog"], [role="alertdialog"]') ?? layer;
}

function focusInside(layer: HTMLElement) {
  const wanted = layer.querySelector<HTMLElement>('[autofocus]') ?? panelOf(layer);
  wanted.focus({ preventScroll: true });
}

// The stop Tab (or Shift+Tab) goes to from `active`: the next one after it in
// document order, round from the last to the first.
function nextStop(stops: HTMLElement[], active: Element | null, back: boolean): HTMLElement {
  const at = active ? stops.indexOf(active as HTMLElement) : -1;
  if (at >= 0) return stops[(at + (back ? stops.length - 1 : 1)) % stops.length];
  // From the panel itself or a control that is no stop: the stops around it.
  const after = active ? stops.findIndex((el) => active.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) : -1;
  if (back) return after > 0 ? stops[after - 1] : stops[stops.length - 1];
  return after >= 0 ? stops[after] : stops[0];
}

// Every Tab pressed in the page moves the focus here rather than by the
// browser's own order: a move into a document frame (the PDF viewer) then
// lands on the frame at once, where the browser's own move hands the focus
// on between processes and may drop it on the page's body on the way.
function onTab(layer: HTMLElement, event: KeyboardEvent) {
  event.preventDefault();
  const stops = tabStops(layer);
  if (stops.length === 0) {
    focusInside(layer);
    return;
  }
  const active = document.activeElement;
  const from = active && layer.contains(active) ? active : null;
  nextStop(stops, from, event.shiftKey).focus();
}

interface ModalProps {
  /** The layer's own classes: the backdrop and how it places the panel. */
  class: string;
  /** Called for a press on the layer itself, beside the panel. */
  onBackdropClick?: () => void;
  children: ComponentChildren;
}

/**
 * A full-window layer holding one dialog panel (the child carrying
 * role="dialog"). While it is open the focus is inside it and Tab cycles
 * through its controls; when it closes the focus goes back to where it was.
 */
export function Modal({ class: layerClass, onBackdropClick, children }: ModalProps) {
  const ref = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const layer = ref.current;
    if (!layer) return undefined;
    const before = document.activeElement as HTMLElement | null;
    const panel = panelOf(layer);
    if (!panel.hasAttribute('tabindex')) panel.tabIndex = -1;
    if (layers.length === 0) stillBackground();
    layers.push(layer);
    document.documentElement.classList.add(MODAL_OPEN_CLASS);
    focusInside(layer);

    const topmost = () => layers[layers.length - 1] === layer;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Tab' && topmost()) onTab(layer, event);
    };
    // Focus that lands behind the dialog (a click on a toast, a screen that
    // focuses a field by itself) is taken back.
    const onFocus = (event: FocusEvent) => {
      const target = event.target as Node | null;
      if (!topmost() || !target || layer.contains(target)) return;
      focusInside(layer);
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('focusin', onFocus);
    layersChanged();
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('focusin', onFocus);
      layers.splice(layers.indexOf(layer), 1);
      if (layers.length === 0) {
        document.documentElement.classList.remove(MODAL_OPEN_CLASS);
        releaseBackground();
      }
      const next = layers[layers.length - 1];
      const back = before && before.isConnected && before !== document.body && (!next || next.contains(before));
      if (back) before.focus({ preventScroll: true });
      else if (next) focusInside(next);
      layersChanged();
    };
  }, []);

  return createPortal(
    <div
      ref={ref}
      class={`ui-modal ${layerClass}`}
      onClick={onBackdropClick ? (e) => e.target === e.currentTarget && onBackdropClick() : undefined}
    >
      {children}
    </div>,
    document.body,
  );
}
