import { describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({ inHost: false, store: new Map<string, string>() }));
vi.mock('./host', () => ({
  isInHost: () => host.inHost,
  protectedStore: {
    get: async (k: string) => host.store.get(k) ?? null,
    set: async (k: string, v: string) => void host.store.set(k, v),
    delete: async (k: string) => void host.store.delete(k),
  },
}));
const { readToken, removeToken, TOKEN_KEY, writeToken } = await import('./token_storage');

describe('token storage', () => {
  it('keeps the token in memory only outside the host, never in page storage', async () => {
    await writeToken('tok');
    expect(await readToken()).toBe('tok');
    expect(localStorage.length + sessionStorage.length).toBe(0);
    await removeToken();
    expect(await readToken()).toBeNull();
  });

  it('uses the protected store under its key inside the host', async () => {
    host.inHost = true;
    await writeToken('tok');
    expect(host.store.get(TOKEN_KEY)).toBe('tok');
    expect(TOKEN_KEY).toBe('nadr.deviceToken');
    await removeToken();
    expect(await readToken()).toBeNull();
  });
});
