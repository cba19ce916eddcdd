import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const store = vi.hoisted(() => ({ value: null as string | null, read: vi.fn(), write: vi.fn(), remove: vi.fn() }));
vi.mock('./token_storage', () => ({ readToken: store.read, writeToken: store.write, removeToken: store.remove }));
const me = vi.hoisted(() => vi.fn());
vi.mock('./api_client', () => ({ ApiClient: { me } }));
vi.mock('./host', () => ({ isInHost: () => false, hostFetch: vi.fn() }));
const { authedRequest } = await import('./rest_call');

const { AuthProvider, useAuth } = await import('./session');
type Auth = ReturnType<typeof useAuth>;

const PROFILE = { store: { id: 's1', name: 'مكتبة النور' }, device: { name: 'كاونتر' } };
const statusError = (status: number, text = 'x') => Object.assign(new Error(text), { status });
const networkError = () => Object.assign(new Error('تعذر الاتصال بالخادم. تحقق من الإنترنت وحاول مجدداً.'), { status: null });

let auth: Auth;
function Probe() {
  auth = useAuth();
  return null;
}
const mount = () => render(<AuthProvider><Probe /></AuthProvider>);
/** Lets the chained store reads, requests and effects run to the end. */
async function settle() {
  for (let i = 0; i < 4; i++) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
  }
}

beforeEach(() => {
  store.value = null;
  store.read.mockImplementation(async () => store.value);
  store.write.mockImplementation(async (t: string) => void (store.value = t));
  store.remove.mockImplementation(async () => void (store.value = null));
  me.mockReset();
});
afterEach(cleanup);

describe('check of a stored token', () => {
  it('waits for the stored token before it is ready, then loads the profile', async () => {
    store.value = 'tok';
    me.mockResolvedValue(PROFILE);
    mount();
    expect(auth.ready).toBe(false);
    await settle();
    expect(auth).toMatchObject({ ready: true, token: 'tok', me: PROFILE });
    expect(me).toHaveBeenCalledWith('tok');
  });

  it.each([401, 403])('signs out silently when the back end answers %i', async (status) => {
    store.value = 'tok';
    me.mockRejectedValue(statusError(status));
    mount();
    await settle();
    expect(auth).toMatchObject({ token: null, me: null, error: null });
    expect(store.value).toBeNull();
  });

  it.each([
    ['a 500', statusError(500)],
    ['a 503', statusError(503)],
    ['a rate limit', statusError(429)],
    ['a network failure', networkError()],
  ])('keeps the token on %s', async (_name, failure) => {
    store.value = 'tok';
    me.mockRejectedValue(failure);
    mount();
    await settle();
    expect(auth).toMatchObject({ ready: true, token: 'tok', me: null });
    expect(store.value).toBe('tok');
    me.mockResolvedValue(PROFILE);
    await act(async () => void window.dispatchEvent(new Event('nadr:connection-restored')));
    await settle();
    expect(auth.me).toEqual(PROFILE);
  });

  it.each([401, 403])('a %i from any other call runs the check, which signs out when the back end no longer knows the device', async (status) => {
    store.value = 'tok';
    me.mockResolvedValue(PROFILE);
    mount();
    await settle();
    me.mockClear();
    me.mockRejectedValue(statusError(401));
    vi.stubGlobal('fetch', async () => new Response('{}', { status }));
    await act(async () => {
      await expect(authedRequest('/shop/orders', 'tok')).rejects.toMatchObject({ status });
    });
    await settle();
    expect(me).toHaveBeenCalledTimes(1);
    expect(auth.token).toBeNull();
    expect(store.value).toBeNull();
    vi.unstubAllGlobals();
  });

  it('a refused call leaves the session as it is while the device is still known', async () => {
    store.value = 'tok';
    me.mockResolvedValue(PROFILE);
    mount();
    await settle();
    vi.stubGlobal('fetch', async () => new Response('{}', { status: 403 }));
    await act(async () => {
      await expect(authedRequest('/shop/payments', 'tok')).rejects.toMatchObject({ status: 403 });
      await expect(authedRequest('/shop/payments', 'old')).rejects.toMatchObject({ status: 403 });
    });
    await settle();
    expect(me).toHaveBeenCalledTimes(2); // the start's check and the one the 403 ran; none for a token not in use
    expect(auth).toMatchObject({ token: 'tok', me: PROFILE });
    vi.unstubAllGlobals();
  });

  it('leaves a logout during the check signed out', async () => {
    store.value = 'tok';
    let fail!: (e: unknown) => void;
    me.mockReturnValue(new Promise((_r, reject) => (fail = reject)));
    mount();
    await settle();
    act(() => auth.logout());
    fail(statusError(401));
    await settle();
    expect(auth).toMatchObject({ token: null, me: null });
    expect(store.value).toBeNull();
  });
});

describe('login and logout', () => {
  it('refuses a blank token without a request', async () => {
    mount();
    await settle();
    await expect(auth.login('   ')).rejects.toThrow('تعذر إكمال الدخول');
    expect(me).not.toHaveBeenCalled();
    expect(store.write).not.toHaveBeenCalled();
  });

  it('stores the token, loads the profile and checks it once more', async () => {
    mount();
    await settle();
    me.mockResolvedValue(PROFILE);
    await act(() => auth.login('  new-token '));
    await settle();
    expect(auth).toMatchObject({ token: 'new-token', me: PROFILE, loading: false, error: null });
    expect(store.value).toBe('new-token');
    expect(me).toHaveBeenCalledTimes(2);
    act(() => auth.logout());
    await settle();
    expect(auth).toMatchObject({ token: null, me: null });
    expect(store.value).toBeNull();
  });

  it('leaves no token behind when the profile is refused', async () => {
    mount();
    await settle();
    me.mockRejectedValue(statusError(401, 'انتهت الجلسة أو غير مصرح. سجّل الدخول مجدداً.'));
    let thrown: unknown;
    await act(async () => {
      await auth.login('tok').catch((e) => (thrown = e));
    });
    expect((thrown as Error).message).toBe('انتهت الجلسة أو غير مصرح. سجّل الدخول مجدداً.');
    expect(auth).toMatchObject({ token: null, me: null, loading: false, error: 'انتهت الجلسة أو غير مصرح. سجّل الدخول مجدداً.' });
    expect(store.value).toBeNull();
  });

  it('fails outside the provider', () => {
    expect(() => render(<Probe />)).toThrow('useAuth outside provider');
  });
});
