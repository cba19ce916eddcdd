import { useCallback, useEffect, useRef } from 'preact/hooks';

/** Whether the component is still on screen: answers that arrive after it has gone are dropped. */
export function useMounted(): () => boolean {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return useCallback(() => mounted.current, []);
}
