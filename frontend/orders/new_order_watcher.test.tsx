import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

interface Pending { resolve: (v: unknown) => void; reject: (e: unknown) => void }
const polls = vi.hoisted(() => [] as Pending[]);
const toasts = vi.hoisted(() => [] as Record<string, unknown>[]);
const lang = vi.hoisted(() => ({ current: 'ar' as 'ar' | 'en' }));
vi.mock('../services/api_client', () => ({
  ApiClient: { orders: () => new Promise((resolve, reject) => polls.push({ resolve, reject })) },
}));
vi.mock('../services/session', () => ({ useAuth: () => ({ token: 'tok' }) }));
const push = (t: Record<string, unknown>) => toasts.push(t);
vi.mock('../ui/toast', () => ({ useToast: () => ({ push }) }));
vi.mock('../i18n/language', async () => {
  const real = await vi.importActual<typeof import('../i18n/language')>('../i18n/language');
  const tables = { ar: real.translator('ar'), en: real.translator('en') };
  return { useLanguage: () => ({ language: lang.current, t: tables[lang.current] }) };
});

import { NewOrderWatcher, type KnownIds } from './new_order_watcher';

const o = (id: string, extra: Record<string, unknown> = {}) => ({ id, order_number: null, customer_name: null, ...extra });
const answer = (i: number, v: unknown) => act(async () => polls[i].resolve(v));
const raise = (name: string) => act(() => void window.dispatchEvent(new CustomEvent(name)));

beforeEach(() => {
  polls.length = 0;
  toasts.length = 0;
  lang.current = 'ar';
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('NewOrderWatcher', () => {
  it('seeds silently, then announces each new order once per poll', async () => {
    render(<NewOrderWatcher />);
    await answer(0, [o('a')]);
    expect(toasts).toEqual([]);
    await raise('nadr:orders-changed');
    await answer(1, [o('a'), o('b2345678xyz', { customer_name: 'سارة' }), o('c', { order_number: '#15' })]);
    expect(toasts).toEqual([
      { id: 'order-b2345678xyz', tone: 'success', title: 'طلب جديد #b2345678', detail: 'سارة', durationMs: 6000 },
      { id: 'order-c', tone: 'success', title: 'طلب جديد #15', durationMs: 6000 },
    ]);
  });

  it('seeds on the first poll that succeeds', async () => {
    render(<NewOrderWatcher />);
    await act(async () => polls[0].reject(new Error('offline')));
    await raise('nadr:connection-restored');
    await answer(1, [o('a')]);
    expect(toasts).toEqual([]);
  });

  it('drops a poll overtaken by a newer one', async () => {
    render(<NewOrderWatcher />);
    await answer(0, [o('a')]);
    await raise('nadr:orders-changed');
    await raise('nadr:orders-changed');
    await answer(2, [o('a')]);
    await answer(1, [o('a'), o('b')]); // older: would announce b, then forget it again
    expect(toasts).toEqual([]);
  });

  it('takes a poll that answers after the next one started', async () => {
    render(<NewOrderWatcher />);
    await answer(0, [o('a')]);
    await raise('nadr:orders-changed');
    await raise('nadr:orders-changed');
    await answer(1, [o('a'), o('b')]);
    expect(toasts.map((t) => t.id)).toEqual(['order-b']);
    await answer(2, [o('a'), o('b')]);
    expect(toasts).toHaveLength(1);
  });

  it('keeps the shell’s known ids across a language restart', async () => {
    const known: KnownIds = { current: null };
    const view = render(<NewOrderWatcher known={known} />);
    await answer(0, [o('a')]);
    lang.current = 'en';
    view.rerender(<NewOrderWatcher known={known} />);
    expect(polls).toHaveLength(2);
    await answer(1, [o('a'), o('n', { order_number: '9' })]);
    expect(toasts.map((t) => t.title)).toEqual(['New order #9']);
  });

  it('polls every 20 s and stops with the shell', async () => {
    vi.useFakeTimers();
    const view = render(<NewOrderWatcher />);
    await act(async () => void vi.advanceTimersByTime(40_000));
    expect(polls).toHaveLength(3);
    view.unmount();
    await answer(0, [o('a')]);
    await act(async () => void vi.advanceTimersByTime(40_000));
    await raise('nadr:orders-changed');
    expect(polls).toHaveLength(3);
  });
});
