// Test doubles shared by the shell's component tests: a session whose state
// the test sets directly, and a connection and a realtime channel whose
// state the test sets.
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { vi } from 'vitest';
import type { AuthValue } from '../services/session';

type SessionState = Pick<AuthValue, 'token' | 'ready' | 'me' | 'loading' | 'error'>;

const listeners = new Set<() => void>();
export const session = {
  state: { token: null, ready: true, me: null, loading: false, error: null } as SessionState,
  login: vi.fn(async (_token: string) => {}),
  logout: vi.fn(),
  refreshMe: vi.fn(async () => {}),
  set(patch: Partial<SessionState>) {
    session.state = { ...session.state, ...patch };
    listeners.forEach((l) => l());
  },
  reset() {
    session.state = { token: null, ready: true, me: null, loading: false, error: null };
    session.login.mockReset().mockResolvedValue(undefined);
    session.logout.mockReset();
  },
};

export function useFakeAuth(): AuthValue {
  const [, bump] = useState(0);
  useEffect(() => {
    const l = () => bump((n) => n + 1);
    listeners.add(l);
    return () => void listeners.delete(l);
  }, []);
  return { ...session.state, login: session.login, logout: session.logout, refreshMe: session.refreshMe };
}

export const connection = { online: true };

export const sessionModule = () => ({
  AuthProvider: ({ children }: { children?: ComponentChildren }) => <>{children}</>,
  useAuth: useFakeAuth,
});

export const connectionModule = () => ({
  ConnectionProvider: ({ children }: { children?: ComponentChildren }) => <>{children}</>,
  useConnection: () => ({ status: connection.online ? 'online' : 'offline', online: connection.online }),
  OfflineBanner: () => null,
});

export const channel = { up: true };

export const channelStateModule = () => ({
  useChannelUp: () => channel.up,
  channelIsUp: () => channel.up,
  setChannelUp: () => {},
});

/** Every back-end call stays pending unless a test says otherwise. */
export function pendingApi(overrides: Record<string, unknown> = {}) {
  return new Proxy(overrides, {
    get: (target, key: string) => target[key] ?? (() => new Promise(() => {})),
  });
}
