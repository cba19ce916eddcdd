// The one way a screen loads: at once and whenever its inputs change, again
// on a timer or on window events when asked to, and when the screen asks.
// Which answer applies is the screen's rule (answer_gate.ts); nothing
// applies once the screen has gone.
import { useCallback, useEffect, useRef, useState, type Dispatch, type StateUpdater } from 'preact/hooks';
import { answerGate, type AnswerGate, type AnswerRule } from './answer_gate';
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

export interface LoadedSpec<A, T> extends Omit<LoaderSpec<A>, 'apply' | 'fail'> {
  /** The value shown, made from an answer that may be applied. */
  shape: (answer: A) => T;
  /** The failure's text for the screen. */
  failure: (error: unknown) => string;
  /** What the screen derives from a value as it is applied. */
  apply?: (value: T) => void;
  /** Loading again shows as loading; otherwise only the first load does. */
  loadingEachTime?: boolean;
}

export interface Loaded<T> extends Loader<undefined> {
  /** The last value applied; null before the first. A failure keeps it. */
  value: T | null;
  /** For a change the screen shows before the back end has it (an optimistic switch). */
  setValue: Dispatch<StateUpdater<T | null>>;
  /** The last failure's text; null once a value is applied. */
  error: string | null;
  loading: boolean;
}

/** A screen that shows one loaded value, its failure text and whether it is still loading. */
export function useLoaded<A, T>(spec: LoadedSpec<A, T>): Loaded<T> {
  const [value, setValue] = useState<T | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const loader = useLoader<A>({
    ...spec,
    start: () => {
      if (spec.loadingEachTime) setLoading(true);
      spec.start?.();
    },
    apply: (answer) => {
      const next = spec.shape(answer);
      setValue(next);
      setError(null);
      setLoading(false);
      spec.apply?.(next);
    },
    fail: (err) => {
      setError(spec.failure(err));
      setLoading(false);
    },
  });
  return { ...loader, value, setValue, error, loading };
}
