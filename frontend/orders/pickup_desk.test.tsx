import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import type { Order } from '../services/record_types';

interface Pending { resolve: (v?: unknown) => void; reject: (e: unknown) => void }
const api = vi.hoisted(() => ({ loads: [] as Pending[], calls: [] as string[], gates: [] as Pending[] }));
const toasts = vi.hoisted(() => [] as Record<string, unknown>[]);
vi.mock('../services/api_client', () => {
  const gated = (name: string) => (_t: string, id: string, method?: string) => {
    api.calls.push(method ? `${name} ${id} ${method}` : `${name} ${id}`);
    return new Promise((resolve, reject) => api.gates.push({ resolve, reject }));
  };
  return {
    ApiClient: {
      orders: () => new Promise((resolve, reject) => api.loads.push({ resolve, reject })),
      payInStore: gated('pay'), markCollected: gated('collected'),
    },
    asList: (v: unknown) => (Array.isArray(v) ? v : []),
  };
});
vi.mock('../services/session', () => ({ useAuth: () => ({ token: 'tok' }) }));
vi.mock('../ui/toast', () => ({ useToast: () => ({ push: (t: Record<string, unknown>) => toasts.push(t) }) }));

import { PickupDesk } from './pickup_desk';

const o = (id: string, extra: Partial<Order> = {}): Order => ({
  id, display_number: id.toUpperCase(), status: 'ready', payment_status: 'unpaid', created_at: '', customer_name: `c-${id}`, customer_phone: '+968900', ...extra,
});
// a load's answer passes through two awaits before the screen takes it
const settled = async (step: () => void) => {
  await act(async () => step());
  await act(async () => {});
};
const answer = (i: number, value: unknown) => settled(() => api.loads[i].resolve(value));
const gate = (i: number, ok: boolean, err?: unknown) => act(async () => (ok ? api.gates[i].resolve() : api.gates[i].reject(err)));
const button = (id: string) => document.querySelector<HTMLButtonElement>(`[data-order-id="${id}"] button`);
const rows = () => Array.from(document.querySelectorAll('.pickup-row')).map((r) => r.getAttribute('data-order-id'));

beforeEach(() => {
  Object.assign(api, { loads: [], calls: [], gates: [] });
  toasts.length = 0;
});
afterEach(cleanup);

const mount = () => render(<LanguageProvider><PickupDesk /></LanguageProvider>);

describe('PickupDesk', () => {
  it('focuses the search, lists ready orders, and filters as the operator types', async () => {
    mount();
    expect(document.activeElement?.tagName).toBe('INPUT');
    expect(screen.getByText('جاري التحميل...')).toBeTruthy();
    await answer(0, [o('a'), o('b', { status: 'printing', customer_phone: '+96855501234' })]);
    expect(rows()).toEqual(['a']);
    fireEvent.input(screen.getByPlaceholderText('رقم الطلب أو الهاتف'), { target: { value: ' 1234 ' } });
    expect(rows()).toEqual(['b']);
    expect(button('b')!.textContent).toBe('دفع وتسليم');
  });

  it('pays in cash, then hands over, then reloads', async () => {
    mount();
    await answer(0, [o('a')]);
    fireEvent.click(button('a')!);
    expect(button('a')!.disabled).toBe(true);
    expect(button('a')!.textContent).toBe('...');
    expect(api.calls).toEqual(['pay a cash']);
    await gate(0, true);
    expect(api.calls).toEqual(['pay a cash', 'collected a']);
    await gate(1, true);
    expect(toasts).toEqual([{ title: 'تم الدفع والتسليم', tone: 'success', osNotify: false }]);
    expect(api.loads).toHaveLength(2);
  });

  it('after a payment whose handover failed, offers only the handover and never charges again', async () => {
    mount();
    await answer(0, [o('a')]);
    fireEvent.click(button('a')!);
    await gate(0, true);
    await gate(1, false, new Error('الطلب غير جاهز للتسليم بعد'));
    expect(toasts.at(-1)).toEqual({ title: 'الطلب غير جاهز للتسليم بعد', tone: 'danger', osNotify: false });
    expect(api.loads).toHaveLength(1);
    expect(button('a')!.textContent).toBe('تسليم');
    fireEvent.click(button('a')!);
    expect(api.calls).toEqual(['pay a cash', 'collected a', 'collected a']);
    await gate(2, false, new Error(''));
    expect(toasts.at(-1)!.title).toBe('فشل التسليم');
  });

  it('after an answer that did not arrive, reads the orders again before offering the row its button', async () => {
    const lost = Object.assign(new Error('تعذر الاتصال بالخادم. تحقق من الإنترنت وحاول مجدداً.'), { status: null });
    mount();
    await answer(0, [o('a')]);
    fireEvent.click(button('a')!);
    // the back end took the payment; its answer was lost on the way
    await gate(0, false, lost);
    expect(toasts.at(-1)).toEqual({ title: lost.message, tone: 'danger', osNotify: false });
    expect(api.loads).toHaveLength(2);
    expect(button('a')!.disabled).toBe(true);
    await answer(1, [o('a', { payment_status: 'paid' })]);
    expect(button('a')!.disabled).toBe(false);
    expect(button('a')!.textContent).toBe('تسليم');
    fireEvent.click(button('a')!);
    expect(api.calls).toEqual(['pay a cash', 'collected a']);
  });

  it('after a handover whose answer did not arrive, shows what the back end holds', async () => {
    const lost = Object.assign(new Error('x'), { status: null });
    mount();
    await answer(0, [o('a', { payment_status: 'paid' }), o('b')]);
    fireEvent.click(button('a')!);
    await gate(0, false, lost);
    await answer(1, [o('b')]);
    expect(rows()).toEqual(['b']);
    expect(toasts).toHaveLength(1);
  });

  it('keeps each row busy on its own while another row runs', async () => {
    mount();
    await answer(0, [o('a'), o('b', { payment_status: 'paid' })]);
    fireEvent.click(button('a')!);
    fireEvent.click(button('b')!);
    expect(api.calls).toEqual(['pay a cash', 'collected b']);
    await gate(1, false, new Error('x'));
    expect(button('b')!.disabled).toBe(false);
    expect(button('a')!.disabled).toBe(true);
    fireEvent.click(button('a')!);
    expect(api.calls).toHaveLength(2);
  });

  it('shows a failed first load in place without a toast; a failed search also toasts and empties the list', async () => {
    mount();
    await settled(() => api.loads[0].reject(new Error('')));
    expect(screen.getByText('تعذر البحث')).toBeTruthy();
    expect(toasts).toEqual([]);
    fireEvent.submit(document.querySelector('form')!);
    await answer(1, [o('a')]);
    expect(rows()).toEqual(['a']);
    fireEvent.submit(document.querySelector('form')!);
    await settled(() => api.loads[2].reject(new Error('تعذر الاتصال بالخادم')));
    expect(screen.getByText('خطأ')).toBeTruthy();
    expect(toasts).toEqual([{ title: 'تعذر الاتصال بالخادم', tone: 'danger', osNotify: false }]);
    expect(rows()).toEqual([]);
  });

  it('applies only the latest search when answers cross', async () => {
    mount();
    await answer(0, [o('a')]);
    fireEvent.submit(document.querySelector('form')!);
    fireEvent.submit(document.querySelector('form')!);
    await answer(2, [o('new')]);
    await answer(1, [o('old')]);
    expect(rows()).toEqual(['new']);
  });
});
