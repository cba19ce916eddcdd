export type ToastTone = 'success' | 'info' | 'warning' | 'danger';

/** What a caller may give; `push` fills in the rest. */
export interface ToastInput {
  id?: string;
  title: string;
  detail?: string | null;
  tone?: ToastTone;
  durationMs?: number;
  osNotify?: boolean;
}

export interface ToastItem {
  id: string;
  title: string;
  detail: string | null;
  tone: ToastTone;
  durationMs: number;
  osNotify: boolean;
  read: boolean;
  createdAt: number;
}

export interface ToastLists {
  screen: ToastItem[];
  history: ToastItem[];
}

export const HISTORY_LIMIT = 50;
export const DEFAULT_DURATION_MS = 5_500;

export function newToastId(now: number): string {
  let tail = '';
  while (tail.length < 5) tail += Math.random().toString(36).slice(2);
  return `toast-${now}-${tail.slice(0, 5)}`;
}

/** Only the fields the caller actually set; a replacement must not reset the others to defaults. */
function givenFields(input: ToastInput): Partial<ToastItem> {
  const out: Partial<ToastItem> = {};
  for (const key of ['title', 'detail', 'tone', 'durationMs', 'osNotify'] as const) {
    if (input[key] !== undefined) (out as Record<string, unknown>)[key] = input[key];
  }
  return out;
}

export function buildToast(input: ToastInput, now: number, makeId = newToastId): ToastItem {
  return {
    detail: null,
    tone: 'success',
    durationMs: DEFAULT_DURATION_MS,
    osNotify: true,
    read: false,
    ...givenFields(input),
    title: input.title ?? '',
    id: input.id ?? makeId(now),
    createdAt: now,
  };
}

/**
 * Applies one push to both lists. Returns the new lists and the entry as it now
 * stands in the history (what a desktop notification should show).
 */
export function applyPush(lists: ToastLists, input: ToastInput, now: number, makeId = newToastId) {
  const built = buildToast(input, now, makeId);
  const changes = { ...givenFields(input), createdAt: now };

  const onScreen = input.id !== undefined ? lists.screen.findIndex((x) => x.id === input.id) : -1;
  const screen =
    onScreen >= 0
      ? lists.screen.map((x, i) => (i === onScreen ? { ...x, ...changes } : x))
      : [...lists.screen, built];

  const inHistory = input.id !== undefined ? lists.history.findIndex((x) => x.id === input.id) : -1;
  let entry: ToastItem;
  let history: ToastItem[];
  if (inHistory >= 0) {
    entry = { ...lists.history[inHistory], ...changes, read: false };
    history = lists.history.map((x, i) => (i === inHistory ? entry : x));
  } else {
    entry = built;
    history = [built, ...lists.history].slice(0, HISTORY_LIMIT);
  }
  return { lists: { screen: dropLate(lists.screen, screen, now), history }, entry, notify: built.osNotify };
}

export function dismissToast(lists: ToastLists, id: string, now: number): ToastLists {
  return { ...lists, screen: dropLate(lists.screen, lists.screen.filter((x) => x.id !== id), now) };
}

export const SHOWN_LIMIT = 4;

/**
 * After a change of the on-screen list, drops the toasts that are not on show
 * (they were not among the shown four before the change) and whose own life
 * has passed since they were pushed: after a burst they would otherwise come
 * up one by one for minutes, long after the fact, over the screen's buttons.
 * The history keeps them.
 */
export function dropLate(before: ToastItem[], after: ToastItem[], now: number): ToastItem[] {
  const onShow = new Set(before.slice(-SHOWN_LIMIT));
  const kept = after.filter((x) => onShow.has(x) || x.durationMs <= 0 || now - x.createdAt <= x.durationMs);
  return kept.length === after.length ? after : kept;
}

/** The cards on screen (oldest first) and how many older ones are hidden behind the pill. */
export function visibleToasts(screen: ToastItem[]): { shown: ToastItem[]; hidden: number } {
  const shown = screen.slice(-SHOWN_LIMIT);
  return { shown, hidden: screen.length - shown.length };
}

export function unreadBadge(count: number): string {
  return count > 9 ? '9+' : String(count);
}

/**
 * Where the notification panel goes: under the bell, aligned with its start
 * edge in the reading direction, and kept 12 px inside the window.
 */
export function panelPlacement(bell: { left: number; right: number; bottom: number }, windowWidth: number, rtl: boolean) {
  const width = Math.min(352, windowWidth - 24);
  const wanted = rtl ? bell.right - width : bell.left;
  const left = Math.max(12, Math.min(wanted, windowWidth - width - 12));
  return { width, left, top: bell.bottom + 10 };
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Where the stack stands: its corner, or held out of sight. */
export type StackPlace = 'bottom-end' | 'top-end' | 'bottom-start' | 'top-start' | 'held';

const CORNERS: StackPlace[] = ['bottom-end', 'top-end', 'bottom-start', 'top-start'];
const EDGE = 16;

export function stackBox(place: StackPlace, size: { width: number; height: number }, view: { width: number; height: number }, rtl: boolean): Box {
  const atEnd = place.endsWith('-end');
  const atLeft = atEnd === rtl;
  const left = atLeft ? EDGE : view.width - EDGE - size.width;
  const top = place.startsWith('top') ? EDGE : view.height - EDGE - size.height;
  return { left, top, right: left + size.width, bottom: top + size.height };
}

const meets = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

/**
 * The first corner, the usual one first, where a stack of this size covers
 * none of the open dialog's controls; held out of sight until the dialog
 * closes when every corner would cover one.
 */
export function clearPlace(size: { width: number; height: number }, controls: Box[], view: { width: number; height: number }, rtl: boolean): StackPlace {
  return CORNERS.find((place) => {
    const box = stackBox(place, size, view, rtl);
    return !controls.some((c) => meets(box, c));
  }) ?? 'held';
}
