// The two self-refreshing boards: orders list and print queue board.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import type { Order } from '../services/record_types';

interface Pending { resolve: (v: unknown) => void; reject: (e: unknown) => void }
const api = vi.hoisted(() => ({ loads: [] as Pending[] }));
vi.mock('../services/api_client', () => ({
  ApiClient: { orders: () => new Promise((resolve, reject) => api.loads.push({ resolve, reject })) },
  asList: (v: unknown) => (Array.isArray(v) ? v : []),
}));
vi.mock('../services/session', () => ({ useAuth: () => ({ token: 'tok' }) }));

import { OrdersList, ORDERS_RELOAD_MS } from './orders_list';
import { QueueBoard, QUEUE_RELOAD_MS } from './queue_board';

const o = (id: string, status: string, extra: Partial<Order> = {}): Order => ({
  id, order_number: `#${id}`, status, payment_status: 'unpaid', created_at: '', ...extra,
});
// a load's answer passes through two awaits before the screen takes it
const settled = async (step: () => void) => {
  await act(async () => step());
  await act(async () => {});
};
const answer = (i: number, value: unknown) => settled(() => api.loads[i].resolve(value));
const fail = (i: number, text: string) => settled(() => api.loads[i].reject(new Error(text)));
const tick = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
const tableRows = () => Array.from(document.querySelectorAll('tbody tr')).map((r) => r.getAttribute('data-order-id'));
const column = (stage: string) => Array.from(document.querySelectorAll(`[data-stage="${stage}"] .queue-card`)).map((c) => c.getAttribute('data-order-id'));
const chip = () => document.querySelector('.ui-stat-chip__value')?.textContent;

beforeEach(() => {
  api.loads = [];
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('OrdersList', () => {
  const mount = () => render(<LanguageProvider><OrdersList /></LanguageProvider>);

  it('filters by chip, counts the shown rows, and sorts by a pressed header', async () => {
    mount();
    expect(screen.getByText('جاري التحميل...')).toBeTruthy();
    await answer(0, [o('2', 'queued', { total_baisa: 100 }), o('10', 'ready', { total_baisa: 900 }), o('3', 'preparing'), o('4', 'submitted')]);
    expect(tableRows()).toEqual(['10', '4', '3', '2']);
    expect(chip()).toBe('4');
    fireEvent.click(screen.getByText('قيد الطباعة'));
    expect(tableRows()).toEqual(['3', '2']);
    expect(chip()).toBe('2');
    fireEvent.click(screen.getByText('الكل'));
    fireEvent.click(screen.getByText('المبلغ'));
    expect(tableRows()).toEqual(['10', '2', '3', '4']);
    fireEvent.click(screen.getByText('بانتظار الدفع'));
    expect(screen.getByText('لا توجد طلبات')).toBeTruthy();
    expect(chip()).toBe('0');
  });

  it('polls; a failure replaces the table and the next success brings it back without a loading block', async () => {
    mount();
    await answer(0, [o('1', 'ready')]);
    await tick(ORDERS_RELOAD_MS);
    await fail(1, 'انقطع الاتصال');
    expect(screen.getByText('تعذر تحميل الطلبات')).toBeTruthy();
    expect(screen.getByText('انقطع الاتصال')).toBeTruthy();
    await tick(ORDERS_RELOAD_MS);
    expect(screen.queryByText('جاري التحميل...')).toBeNull();
    await answer(2, [o('1', 'ready'), o('5', 'queued')]);
    expect(tableRows()).toEqual(['5', '1']);
  });

  it('drops a slow answer once a later load has started', async () => {
    mount();
    await answer(0, [o('1', 'queued')]);
    await tick(ORDERS_RELOAD_MS);
    await tick(ORDERS_RELOAD_MS);
    await answer(2, [o('1', 'ready')]);
    await answer(1, [o('1', 'queued'), o('old', 'queued')]);
    expect(tableRows()).toEqual(['1']);
    expect(document.querySelector('tbody')!.textContent).toContain('جاهز للاستلام');
  });

  it('shows answers slower than its period: late but current, never an older one after a newer', async () => {
    mount();
    await tick(ORDERS_RELOAD_MS);
    await tick(ORDERS_RELOAD_MS);
    // three loads running; the first answers after the other two started
    await answer(0, [o('1', 'queued')]);
    expect(screen.queryByText('جاري التحميل...')).toBeNull();
    expect(tableRows()).toEqual(['1']);
    await tick(ORDERS_RELOAD_MS);
    await answer(1, [o('1', 'printing')]);
    expect(document.querySelector('tbody')!.textContent).toContain('قيد الطباعة');
    await answer(3, [o('1', 'ready')]);
    await answer(2, [o('1', 'printing'), o('old', 'queued')]);
    expect(tableRows()).toEqual(['1']);
    expect(document.querySelector('tbody')!.textContent).toContain('جاهز للاستلام');
  });

  it('shows the amount text, the id start, and "—" for a missing total', async () => {
    mount();
    await answer(0, [o('x', 'queued', { order_number: null, id: 'abcdef123456', total_display: '', total_baisa: null })]);
    const cells = Array.from(document.querySelectorAll('tbody td')).map((c) => c.textContent);
    expect(cells[0]).toBe('abcdef12');
    expect(cells[4]).toBe('—');
  });
});

describe('QueueBoard', () => {
  const mount = () => render(<LanguageProvider><QueueBoard /></LanguageProvider>);

  it('places orders by stage, counts only the board, and strips progress on printing cards', async () => {
    mount();
    await answer(0, [o('a', 'queued'), o('b', 'printing', { items: [{ filename: 'cv.pdf' }] }), o('c', 'ready'), o('d', 'needs_review')]);
    expect([column('next'), column('printing'), column('ready')]).toEqual([['a'], ['b'], ['c']]);
    expect(chip()).toBe('3');
    expect(document.querySelectorAll('.progress-track')).toHaveLength(1);
    expect(document.querySelector('[data-stage="printing"] .queue-card__code--pdf')?.textContent).toBe('PDF');
    expect(document.querySelector('[data-stage="next"] .queue-card__title')?.textContent).toBe('#a');
  });

  it('shows three empty columns with no orders, and follows an order as it moves on', async () => {
    mount();
    await answer(0, []);
    expect(screen.getAllByText('لا مهام في هذه المرحلة')).toHaveLength(3);
    await tick(QUEUE_RELOAD_MS);
    await answer(1, [o('a', 'printing')]);
    expect(column('printing')).toEqual(['a']);
    await tick(QUEUE_RELOAD_MS);
    await tick(QUEUE_RELOAD_MS);
    await answer(3, [o('a', 'ready')]);
    await answer(2, [o('a', 'printing')]);
    expect([column('printing'), column('ready')]).toEqual([[], ['a']]);
  });

  it('shows answers slower than its period', async () => {
    mount();
    await tick(QUEUE_RELOAD_MS);
    await answer(0, [o('a', 'queued')]);
    expect(screen.queryByText('جاري التحميل...')).toBeNull();
    expect(column('next')).toEqual(['a']);
    await tick(QUEUE_RELOAD_MS);
    await answer(1, [o('a', 'printing')]);
    expect(column('printing')).toEqual(['a']);
    await fail(2, 'انقطع الاتصال');
    expect(screen.getByText('انقطع الاتصال')).toBeTruthy();
  });

  it('hides the board behind a failed load until the next success', async () => {
    mount();
    await fail(0, '');
    expect(screen.getAllByText('تعذر التحميل')).toHaveLength(2);
    await tick(QUEUE_RELOAD_MS);
    await answer(1, [o('a', 'ready')]);
    expect(column('ready')).toEqual(['a']);
  });
});
