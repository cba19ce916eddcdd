import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { isStatusFailure, watchTokenRefusals } from './rest_call';
import { errorText } from './error_texts';
import { ApiClient } from './api_client';
import { CONNECTION_RESTORED_EVENT } from './events';
import type { ShopMe } from './record_types';
import { readToken, removeToken, writeToken } from './token_storage';
import { useMounted } from './use_mounted';

export interface AuthValue {
  token: string | null;
  /** False until the stored token has been read: the route guard waits for it. */
  ready: boolean;
  me: ShopMe | null;
  loading: boolean;
  error: string | null;
  login: (token: string) => Promise<void>;
  logout: () => void;
  refreshMe: () => Promise<void>;
}

const AuthContext = createContext<AuthValue | null>(null);

const BLANK_TOKEN_TEXT = 'تعذر إكمال الدخول';
const LOGIN_FALLBACK = 'تعذر تسجيل الدخول. حاول مجدداً.';

async function readTokenSafely(): Promise<string | null> {
  try {
    return await readToken();
  } catch {
    return null;
  }
}

async function removeTokenSafely(): Promise<void> {
  try {
    await removeToken();
  } catch {
    // the store refused; the session forgets the token all the same
  }
}

/** Only the back end saying who we are is wrong ends the session; outages and rate limits do not. */
function rejectsToken(error: unknown): boolean {
  return isStatusFailure(error) && (error.status === 401 || error.status === 403);
}

export function AuthProvider({ children }: { children?: ComponentChildren }) {
  const [token, setToken] = useState<string | null>(null);
  const [ready, setReady] = useState(false);
  const [me, setMe] = useState<ShopMe | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const tokenRef = useRef<string | null>(null);
  const mounted = useMounted();

  const adoptToken = useCallback((next: string | null) => {
    tokenRef.current = next;
    if (mounted()) setToken(next);
  }, []);

  useEffect(() => {
    void readTokenSafely().then((stored) => {
      if (!mounted()) return;
      if (tokenRef.current === null) adoptToken(stored);
      setReady(true);
    });
  }, [adoptToken, mounted]);

  const refreshMe = useCallback(async () => {
    const stored = await readTokenSafely();
    if (!stored) {
      if (mounted()) setMe(null);
      return;
    }
    const result = await ApiClient.me(stored);
    if (mounted() && tokenRef.current === stored) setMe(result);
  }, []);

  const checking = useRef<string | null>(null);
  const check = useCallback(async (checked: string) => {
    checking.current = checked;
    try {
      await refreshMe();
    } catch (failure) {
      // A later token (a new pairing) or a logout has taken over: leave it alone.
      if (tokenRef.current !== checked || !rejectsToken(failure)) return;
      await removeTokenSafely();
      if (tokenRef.current === checked) adoptToken(null);
    } finally {
      if (checking.current === checked) checking.current = null;
    }
  }, [refreshMe, adoptToken]);

  // Any call the back end refuses may mean that it no longer knows this
  // device: the check finds out, and signs out when it does not.
  useEffect(() => watchTokenRefusals((refused) => {
    if (mounted() && tokenRef.current === refused && checking.current !== refused) void check(refused);
  }), [check, mounted]);

  useEffect(() => {
    if (token) void check(token);
  }, [token, check]);

  // A check that found the back end unreachable is tried again once it answers.
  useEffect(() => {
    const onRestored = () => {
      if (tokenRef.current && mounted() && me === null) void check(tokenRef.current);
    };
    window.addEventListener(CONNECTION_RESTORED_EVENT, onRestored);
    return () => window.removeEventListener(CONNECTION_RESTORED_EVENT, onRestored);
  }, [check, me]);

  const login = useCallback(async (raw: string) => {
    const next = (raw ?? '').trim();
    if (!next) throw new Error(BLANK_TOKEN_TEXT);
    setLoading(true);
    setError(null);
    try {
      await writeToken(next);
      const profile = await ApiClient.me(next);
      if (mounted()) setMe(profile);
      adoptToken(next);
    } catch (failure) {
      await removeTokenSafely();
      adoptToken(null);
      const text = errorText(failure, LOGIN_FALLBACK);
      if (mounted()) {
        setMe(null);
        setError(text);
      }
      throw new Error(text);
    } finally {
      if (mounted()) setLoading(false);
    }
  }, [adoptToken]);

  const logout = useCallback(() => {
    adoptToken(null);
    setMe(null);
    setError(null);
    void removeTokenSafely();
  }, [adoptToken]);

  const value = useMemo<AuthValue>(
    () => ({ token, ready, me, loading, error, login, logout, refreshMe }),
    [token, ready, me, loading, error, login, logout, refreshMe],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth outside provider');
  return value;
}
