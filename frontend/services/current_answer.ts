import { useEffect, useRef } from 'preact/hooks';

/**
 * Answers that arrive after the screen has gone, or after a newer request of
 * the same kind started, are dropped: `begin()` gives the test to apply.
 */
export function useCurrentAnswer(): () => () => boolean {
  const state = useRef({ latest: 0, alive: true });
  useEffect(() => {
    state.current.alive = true;
    return () => {
      state.current.alive = false;
    };
  }, []);
  return useRef(() => {
    const ticket = ++state.current.latest;
    return () => state.current.alive && ticket === state.current.latest;
  }).current;
}

/** Only "is the screen still shown": for answers of actions that may overlap. */
export function useStillShown(): () => boolean {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  return useRef(() => alive.current).current;
}
