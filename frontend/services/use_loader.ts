// The one way a screen loads: at once and whenever its inputs change, again
// on a timer or on window events when asked to, and when the screen asks.
// Which answer applies is the screen's rule (answer_rules.ts); nothing
// applies once the screen has gone.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { answerGate, type AnswerGate, type AnswerRule } from './answer_rules';
import { useMounted } from './use_mounted';

/**
 * One kind of load. The context is what the screen passes to `reload`
 * (undefined for the loads the loader starts itself).
 */
export interface LoaderSpec<T, C = undefined> {
  rule: AnswerRule;
  /** The request; null when there is nothing to read (no device token yet): no load starts then. */
  read: (context?: C) => Promise<T> | null;
  /** Called as a load starts. */
  start?: (context?: C) => void;
  apply: (value: T, context?: C) => void;
  /** Without it a failure is no answer: it is dropped and does not count as applied. */
  fail?: (error: unknown, context?: C) => void;
  /**
   * Loads at once and again on every change of these, dropping the answers
   * still on their way. Without it the loader loads only when asked.
   */
  restartOn?: readonly unknown[];
  /** Called on every change of the inputs, before the load: forgets what was shown for the old ones. */
  reset?: () => void;
  /** Loads again every so many milliseconds while the inputs stay. */
  everyMs?: number;
  /** Loads again on each of these window events while the inputs stay. */
  onEvents?: readonly string[];
}

export interface Loader<C> {
  /** Starts a load; resolves once its answer has been applied or dropped. */
  reload: (context?: C) => Promise<void>;
  /** Drops every answer still on its way (the screen has taken its value from elsewhere). */
  drop: () => void;
  /** True while a load is on its way. */
  running: boolean;
}

const NO_INPUTS: readonly unknown[] = [];

export function useLoader<T, C = undefined>(spec: LoaderSpec<T, C>): Loader<C> {
  const latest = useRef(spec);
  latest.current = spec;
  const gate = useRef<AnswerGate | null>(null);
  gate.current ??= answerGate(spec.rule);
  const shown = useMounted();
  const inFlight = useRef(0);
  const [running, setRunning] = useState(false);

  const reload = useCallback(async (context?: C) => {
    const load = latest.current;
    const request = load.read(context);
    if (request === null) return;
    const mayApply = gate.current!.start();
    if (inFlight.current++ === 0 && shown()) setRunning(true);
    load.start?.(context);
    const settle = () => {
      if (--inFlight.current === 0 && shown()) setRunning(false);
    };
    let value: T;
    try {
      value = await request;
    } catch (error) {
      settle();
      if (load.fail && mayApply()) load.fail(error, context);
      return;
    }
    settle();
    if (mayApply()) load.apply(value, context);
  }, []);

  const drop = useCallback(() => {
    gate.current!.stop();
    gate.current = answerGate(latest.current.rule);
  }, []);

  useEffect(() => () => gate.current!.stop(), []);

  useEffect(() => {
    if (!spec.restartOn) return undefined;
    drop();
    const { reset, everyMs, onEvents = [] } = latest.current;
    reset?.();
    void reload();
    const timer = everyMs ? setInterval(() => void reload(), everyMs) : null;
    const onEvent = () => void reload();
    for (const name of onEvents) window.addEventListener(name, onEvent);
    return () => {
      gate.current!.stop();
      if (timer !== null) clearInterval(timer);
      for (const name of onEvents) window.removeEventListener(name, onEvent);
    };
  }, spec.restartOn ?? NO_INPUTS);

  return { reload, drop, running };
}
