// The application's routing lives in memory only: the page address is never
// read or written, so the program always starts at "/".
import { createContext, type ComponentChildren, type JSX } from 'preact';
import { useCallback, useContext, useLayoutEffect, useMemo, useState } from 'preact/hooks';

export interface NavigateOptions {
  replace?: boolean;
}

export interface RouterValue {
  path: string;
  entries: readonly string[];
  index: number;
  navigate: (to: string, options?: NavigateOptions) => void;
}

interface History {
  entries: string[];
  index: number;
}

export function pushEntry(history: History, to: string, replace = false): History {
  if (replace) {
    const entries = history.entries.slice();
    entries[history.index] = to;
    return { entries, index: history.index };
  }
  return { entries: [...history.entries.slice(0, history.index + 1), to], index: history.index + 1 };
}

const RouterContext = createContext<RouterValue | null>(null);

export function MemoryRouter({ initialPath = '/', children }: { initialPath?: string; children?: ComponentChildren }) {
  const [history, setHistory] = useState<History>({ entries: [initialPath], index: 0 });
  const navigate = useCallback((to: string, options?: NavigateOptions) => {
    setHistory((h) => (h.entries[h.index] === to && options?.replace ? h : pushEntry(h, to, options?.replace)));
  }, []);
  const value = useMemo<RouterValue>(
    () => ({ path: history.entries[history.index], entries: history.entries, index: history.index, navigate }),
    [history, navigate],
  );
  return <RouterContext.Provider value={value}>{children}</RouterContext.Provider>;
}

export function useRouter(): RouterValue {
  const value = useContext(RouterContext);
  if (!value) throw new Error('useRouter outside MemoryRouter');
  return value;
}

export const useLocation = () => useRouter().path;
export const useNavigate = () => useRouter().navigate;

/** Goes elsewhere as soon as it is drawn, replacing the current history entry. */
export function Redirect({ to }: { to: string }) {
  const navigate = useNavigate();
  useLayoutEffect(() => navigate(to, { replace: true }), [to, navigate]);
  return null;
}

type LinkProps = Omit<JSX.HTMLAttributes<HTMLAnchorElement>, 'href'> & { to: string };

/** An in-app link: it never lets the page address change. */
export function Link({ to, onClick, ...rest }: LinkProps) {
  const navigate = useNavigate();
  return (
    <a
      href={to}
      onClick={(e) => {
        e.preventDefault();
        if (typeof onClick === 'function') onClick(e);
        navigate(to);
      }}
      {...rest}
    />
  );
}
