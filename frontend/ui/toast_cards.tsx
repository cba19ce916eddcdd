import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { Icons } from './icons';
import { topLayer, watchLayers } from './modal';
import { clearPlace, visibleToasts, type Box, type StackPlace, type ToastItem, type ToastTone } from './toast_state';

export function ToneIcon({ tone, size }: { tone: ToastTone; size: number }) {
  if (tone === 'warning' || tone === 'danger') return <Icons.alert size={size} />;
  if (tone === 'info') return <Icons.info size={size} />;
  return <Icons.check size={size} />;
}

// Where the page paints without compositing, the life bar moves in steps of
// a tenth of a second (see toast.css), and each step paints the window
// again. The bars of all cards step on one beat of the page's clock, so that
// cards shown together cost one repaint a step, not one each.
const LIFE_STEP_MS = 100;
const lifeSteps = (durationMs: number) => Math.max(1, Math.round(durationMs / LIFE_STEP_MS));
const stepsInPlace = () => document.documentElement.getAttribute('data-paint') === 'no-compositing';

// Moves the start of a running bar to the next beat: it lags its card's
// count by less than a step, never runs ahead of it.
function keepToTheBeat(bar: HTMLElement) {
  if (typeof bar.getAnimations !== 'function') return;
  const now = document.timeline?.currentTime;
  for (const life of bar.getAnimations()) {
    const current = life.currentTime;
    const start = life.startTime ?? (typeof now === 'number' && typeof current === 'number' ? now - current : null);
    if (typeof start === 'number') life.startTime = Math.ceil(start / LIFE_STEP_MS) * LIFE_STEP_MS;
  }
}

function ToastCard({ toast, onDismiss }: { toast: ToastItem; onDismiss: (id: string) => void }) {
  const { t } = useLanguage();
  const [hovered, setHovered] = useState(false);
  const dismissRef = useRef(onDismiss);
  dismissRef.current = onDismiss;

  // A replacement with another duration starts the count (and the life bar) over.
  const count = useRef({ duration: toast.durationMs, remaining: toast.durationMs, generation: 0 });
  if (count.current.duration !== toast.durationMs) {
    count.current = { duration: toast.durationMs, remaining: toast.durationMs, generation: count.current.generation + 1 };
  }
  const { generation } = count.current;

  useEffect(() => {
    if (toast.durationMs <= 0 || hovered) return;
    const c = count.current;
    const startedAt = Date.now();
    const timer = setTimeout(() => dismissRef.current(toast.id), Math.max(0, c.remaining));
    return () => {
      clearTimeout(timer);
      c.remaining -= Date.now() - startedAt;
    };
  }, [hovered, generation, toast.durationMs, toast.id]);

  const life = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    if (!hovered && life.current && stepsInPlace()) keepToTheBeat(life.current);
  }, [hovered, generation]);

  const closeLabel = t('component.close');
  return (
    <div
      role="status"
      class={`toast-card toast-card--${toast.tone} animate-toast-in`}
      data-toast-id={toast.id}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <span class="toast-card__edge" aria-hidden="true" />
      <span class="toast-card__icon" aria-hidden="true">
        <ToneIcon tone={toast.tone} size={18} />
      </span>
      <div class="toast-card__text">
        {/* a text of the other language keeps its own order */}
        <div class="toast-card__title"><bdi>{toast.title}</bdi></div>
        {toast.detail && <div class="toast-card__detail"><bdi>{toast.detail}</bdi></div>}
      </div>
      <button type="button" class="toast-card__close" aria-label={closeLabel} title={closeLabel} onClick={() => onDismiss(toast.id)}>
        <Icons.x size={14} />
      </button>
      {toast.durationMs > 0 && (
        <span
          key={generation}
          ref={life}
          class="toast-card__life animate-toast-life"
          data-testid="toast-life"
          style={{
            animationDuration: `${toast.durationMs}ms`,
            animationPlayState: hovered ? 'paused' : 'running',
            '--life-steps': lifeSteps(toast.durationMs),
          }}
        />
      )}
    </div>
  );
}

// What the operator presses in a dialog, disabled or not (a button that is
// disabled while an action runs comes back in the same place).
const CONTROLS = 'a[href], button, input, select, textarea, iframe, [role="tab"], [tabindex]:not([tabindex="-1"])';

// The part of a control that shows: scrolling boxes around it cut it.
function shownBox(el: HTMLElement, layer: HTMLElement): Box | null {
  const r = el.getBoundingClientRect();
  let box: Box = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  for (let up = el.parentElement; up && up !== layer; up = up.parentElement) {
    const style = getComputedStyle(up);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const c = up.getBoundingClientRect();
    box = { left: Math.max(box.left, c.left), top: Math.max(box.top, c.top), right: Math.min(box.right, c.right), bottom: Math.min(box.bottom, c.bottom) };
  }
  return box.right > box.left && box.bottom > box.top ? box : null;
}

function dialogControls(layer: HTMLElement): Box[] {
  const boxes: Box[] = [];
  for (const el of Array.from(layer.querySelectorAll<HTMLElement>(CONTROLS))) {
    const box = shownBox(el, layer);
    if (box) boxes.push(box);
  }
  return boxes;
}

// While a dialog is open the stack stands in a corner where it covers none of
// the dialog's controls, or out of sight (still counting down) when there is
// none; it is placed anew as the dialog, the window or the stack change.
function useStackPlace(stack: { current: HTMLDivElement | null }, toasts: ToastItem[]): StackPlace {
  const [place, setPlace] = useState<StackPlace>('bottom-end');
  const frame = useRef(0);
  const measure = useRef<() => void>(() => {});
  measure.current = () => {
    const el = stack.current;
    const layer = topLayer();
    if (!el || !layer) {
      setPlace('bottom-end');
      return;
    }
    const size = { width: el.offsetWidth, height: el.offsetHeight };
    const view = { width: window.innerWidth, height: window.innerHeight };
    const rtl = getComputedStyle(el).direction === 'rtl';
    setPlace(clearPlace(size, dialogControls(layer), view, rtl));
  };
  useLayoutEffect(() => measure.current(), [toasts]);
  useEffect(() => {
    const soon = () => {
      cancelAnimationFrame(frame.current);
      frame.current = requestAnimationFrame(() => measure.current());
    };
    let observer: MutationObserver | null = null;
    const follow = () => {
      observer?.disconnect();
      const layer = topLayer();
      if (layer && typeof MutationObserver === 'function') {
        observer = new MutationObserver(soon);
        observer.observe(layer, { subtree: true, childList: true, attributes: true });
      }
      measure.current();
    };
    follow();
    const stop = watchLayers(follow);
    window.addEventListener('resize', soon);
    document.addEventListener('scroll', soon, true);
    return () => {
      stop();
      observer?.disconnect();
      cancelAnimationFrame(frame.current);
      window.removeEventListener('resize', soon);
      document.removeEventListener('scroll', soon, true);
    };
  }, []);
  return place;
}

const PLACE_CLASS: Record<StackPlace, string> = {
  'bottom-end': '',
  'top-end': ' toast-stack--top',
  'bottom-start': ' toast-stack--start',
  'top-start': ' toast-stack--top toast-stack--start',
  held: ' toast-stack--held',
};

export function ToastStack({ toasts, onDismiss }: { toasts: ToastItem[]; onDismiss: (id: string) => void }) {
  const { shown, hidden } = visibleToasts(toasts);
  const stack = useRef<HTMLDivElement>(null);
  const place = useStackPlace(stack, toasts);
  if (shown.length === 0) return null;
  return (
    <div ref={stack} class={`toast-stack${PLACE_CLASS[place]}`} data-place={place}>
      {hidden > 0 && <span class="toast-stack__more">+{hidden}</span>}
      {shown.map((toast) => (
        <ToastCard key={toast.id} toast={toast} onDismiss={onDismiss} />
      ))}
    </div>
  );
}
