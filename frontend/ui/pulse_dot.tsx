// The pulse of the connection dots: full opacity → 0.45 at the half → full
// over 1.6 s, eased, endless; nothing when the system asks for reduced motion.
// It is stepped by one shared timer instead of being a CSS animation: when
// the page is painted without compositing (the default on a machine without
// a GPU), every animation frame costs the web process and the host a newly
// painted bitmap handed from one to the other, a few milliseconds whatever
// the element's size, so an endless CSS animation of an 8 px dot (60 frames a
// second) kept a third of a core busy. Six steps a cycle keep the look at a
// small part of that.
//
// The top of the cycle is 0.99, not 1: an element at opacity 1 is painted
// with its parent, one below 1 in a group of its own, and every change
// between the two lays the sidebar out again and repaints a band of the
// window across both columns (a 1.1 MB bitmap handed to the host, against
// 288 bytes for a step inside the group): two such steps a cycle were most
// of what the pulse cost. A hundredth of opacity on an 8 px dot is not seen.
import type { JSX } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

export const PULSE_PERIOD_MS = 1600;
export const PULSE_STEPS = 6;
const LOWEST = 0.45;
const HIGHEST = 0.99;
const REDUCED_MOTION = '(prefers-reduced-motion: reduce)';

/** The opacity at `step` of a cycle: the pulse's ease-in-out curve, sampled, kept below 1. */
export function pulseOpacity(step: number): number {
  const at = ((Math.round(step) % PULSE_STEPS) + PULSE_STEPS) % PULSE_STEPS;
  const fromPeak = (2 * Math.min(at, PULSE_STEPS - at)) / PULSE_STEPS;  // 0 at full opacity, 1 at the half
  const depth = (1 - Math.cos(Math.PI * fromPeak)) / 2;
  return Math.min(HIGHEST, Math.round((1 - (1 - LOWEST) * depth) * 100) / 100);
}

const pulsing = new Set<HTMLElement>();
let timer: ReturnType<typeof setInterval> | null = null;
// Asked once while the timer runs, not at every step: its answer follows the system's setting.
let motion: MediaQueryList | null = null;

const reducedMotion = () => {
  if (!motion && typeof window.matchMedia === 'function') motion = window.matchMedia(REDUCED_MOTION);
  return motion?.matches ?? false;
};
const pageHidden = () => document.visibilityState === 'hidden';

// All dots show the same step, taken from the clock, so two of them on one
// screen change together, in one painted frame.
function tick() {
  const opacity = reducedMotion() ? '' : String(pulseOpacity(Math.round(Date.now() / (PULSE_PERIOD_MS / PULSE_STEPS))));
  for (const dot of pulsing) dot.style.opacity = opacity;
}

// The timer runs while a dot pulses on a page that shows: a minimised window
// shows no dot, and its steps would only wake the program.
function runTimer() {
  const wanted = pulsing.size > 0 && !pageHidden();
  if (wanted && timer === null) {
    timer = setInterval(tick, PULSE_PERIOD_MS / PULSE_STEPS);
  } else if (!wanted && timer !== null) {
    clearInterval(timer);
    timer = null;
    motion = null;
  }
}

function onVisibility() {
  if (!pageHidden()) tick();
  runTimer();
}

function startPulse(dot: HTMLElement) {
  if (pulsing.size === 0) document.addEventListener('visibilitychange', onVisibility);
  pulsing.add(dot);
  tick();
  runTimer();
}

function stopPulse(dot: HTMLElement) {
  pulsing.delete(dot);
  dot.style.opacity = '';
  runTimer();
  if (pulsing.size === 0) document.removeEventListener('visibilitychange', onVisibility);
}

type DotProps = Omit<JSX.HTMLAttributes<HTMLSpanElement>, 'ref'> & { pulse: boolean };

/** A dot (a span styled by its class) that pulses while `pulse` is set. */
export function PulseDot({ pulse, ...rest }: DotProps) {
  const ref = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    const dot = ref.current;
    if (!pulse || !dot) return undefined;
    startPulse(dot);
    return () => stopPulse(dot);
  }, [pulse]);
  return <span ref={ref} {...rest} />;
}
