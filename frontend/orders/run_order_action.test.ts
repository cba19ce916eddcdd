import { beforeEach, describe, expect, it, vi } from 'vitest';
import { translator } from '../i18n/language';
import type { Order } from '../services/record_types';

const calls = vi.hoisted(() => ({ log: [] as string[], fail: null as string | null, gate: null as Promise<void> | null, error: null as unknown }));
vi.mock('../services/api_client', () => {
  const op = (name: string) => async (_token: string, id: string, extra?: string) => {
    calls.log.push([name, id, extra].filter(Boolean).join(' '));
    if (calls.gate) await calls.gate;
    if (calls.fail === name) throw new Error('رفض الخادم');
    if (calls.fail === `${name}:blank`) throw new Error('');
    if (calls.fail === `${name}:given`) throw calls.error;
  };
  return { ApiClient: { dispatch: op('dispatch'), retry: op('retry'), markReady: op('ready'), payInStore: op('pay'), markCollected: op('collected') } };
});

import { runOrderAction, type OrderActionContext } from './run_order_action';

const order = (id: string, payment_status: string): Order => ({ id, status: 'ready', payment_status, created_at: '' });

function context(over: Partial<OrderActionContext> = {}) {
  const busy: boolean[] = [];
  const toasts: Record<string, unknown>[] = [];
  const reload = vi.fn(async () => {});
  const ctx: OrderActionContext = {
    token: 'tok', order: order('o1', 'unpaid'), running: { current: false }, setBusy: (b) => busy.push(b),
    push: (t) => toasts.push({ ...t }), t: translator('ar'), reload, alive: () => true, ...over,
  };
  return { ctx, busy, toasts, reload };
}

beforeEach(() => Object.assign(calls, { log: [], fail: null, gate: null, error: null }));

describe('runOrderAction', () => {
  it.each([
    ['dispatch', 'paid', ['dispatch o1']],
    ['retry', 'paid', ['retry o1']],
    ['ready', 'unpaid', ['ready o1']],
    ['handover', 'verified', ['collected o1']],
    ['handover', 'unpaid', ['pay o1 cash', 'collected o1']],
  ] as const)('%s of a %s order', async (kind, payment, expected) => {
    const { ctx, busy, toasts, reload } = context({ order: order('o1', payment) });
    await runOrderAction(kind, ctx);
    expect(calls.log).toEqual(expected);
    expect(toasts).toEqual([{ title: 'تم التنفيذ', tone: 'success', osNotify: false }]);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(busy).toEqual([true, false]);
  });

  it('does not collect when the payment fails, and reloads nothing', async () => {
    calls.fail = 'pay';
    const { ctx, toasts, reload, busy } = context();
    await runOrderAction('handover', ctx);
    expect(calls.log).toEqual(['pay o1 cash']);
    expect(toasts).toEqual([{ title: 'رفض الخادم', tone: 'danger', osNotify: false }]);
    expect(reload).not.toHaveBeenCalled();
    expect(busy).toEqual([true, false]);
    calls.fail = 'dispatch:blank';
    await runOrderAction('dispatch', ctx);
    expect(toasts[1].title).toBe('فشلت العملية');
  });

  const OFFLINE = 'تعذر الاتصال بالخادم. تحقق من الإنترنت وحاول مجدداً.';
  it.each([
    ['no answer', 'dispatch', Object.assign(new Error(OFFLINE), { status: null }), 1],
    ['no answer', 'pay', Object.assign(new Error(OFFLINE), { status: null }), 1],
    ['no answer', 'collected', Object.assign(new Error(OFFLINE), { status: null }), 1],
    ['an answer', 'dispatch', Object.assign(new Error('رفض الخادم'), { status: 409 }), 0],
  ])('after a failure with %s (%s), reloads %s time(s) before the action is offered again', async (_what, op, error, reloads) => {
    Object.assign(calls, { fail: `${op}:given`, error });
    let release!: () => void;
    const reload = vi.fn(() => new Promise<void>((r) => (release = r)));
    const { ctx, busy, toasts } = context({ reload });
    const run = runOrderAction(op === 'dispatch' ? 'dispatch' : 'handover', ctx);
    await vi.waitFor(() => expect(toasts).toHaveLength(1));
    expect(toasts[0]).toEqual({ title: error.message, tone: 'danger', osNotify: false });
    if (reloads) {
      await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
      // still busy: the action is not offered before the order is read again
      expect(busy).toEqual([true]);
      release();
    }
    await run;
    expect(reload).toHaveBeenCalledTimes(reloads);
    expect(busy).toEqual([true, false]);
  });

  it('keeps its order although the selection changes meanwhile, and ignores a second press', async () => {
    let release!: () => void;
    calls.gate = new Promise((r) => (release = r));
    const { ctx } = context();
    const first = runOrderAction('handover', ctx);
    ctx.order = order('o2', 'paid');
    await runOrderAction('ready', ctx);
    release();
    await first;
    expect(calls.log).toEqual(['pay o1 cash', 'collected o1']);
  });

  it('leaves a gone screen alone', async () => {
    const { ctx, busy, reload } = context({ alive: () => false });
    await runOrderAction('dispatch', ctx);
    expect(reload).not.toHaveBeenCalled();
    expect(busy).toEqual([true]);
    expect(ctx.running.current).toBe(false);
  });

  it('does nothing without a token or an order', async () => {
    await runOrderAction('dispatch', context({ token: null }).ctx);
    await runOrderAction('dispatch', context({ order: null }).ctx);
    expect(calls.log).toEqual([]);
  });
});
