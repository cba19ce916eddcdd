import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import type { Order } from '../services/record_types';

interface Pending { resolve: (v: unknown) => void; reject: (e: unknown) => void }
const api = vi.hoisted(() => ({ orders: [] as Pending[], calls: [] as string[], gates: [] as (() => void)[] }));
const toasts = vi.hoisted(() => [] as Record<string, unknown>[]);
vi.mock('../services/api_client', () => {
  const gated = (name: string) => (_t: string, id: string) => {
    api.calls.push(`${name} ${id}`);
    return new Promise<void>((r) => api.gates.push(r));
  };
  return {
    ApiClient: {
      stats: async () => ({ today_orders: 4, orders_delta_percent: -5, today_revenue_display: '12.500 ر.ع', printing_count: 1 }),
      orders: () => new Promise((resolve, reject) => api.orders.push({ resolve, reject })),
      dispatch: gated('dispatch'), payInStore: gated('pay'), markCollected: gated('collected'),
    },
  };
});
vi.mock('../services/session', () => ({ useAuth: () => ({ token: 'tok', me: { store: { name: 'مكتبة النور' } } }) }));
vi.mock('../ui/toast', () => ({ useToast: () => ({ push: (t: Record<string, unknown>) => toasts.push(t) }) }));
vi.mock('../services/router', () => ({ useNavigate: () => () => {}, Link: ({ children }: { children?: import('preact').ComponentChildren }) => <a>{children}</a> }));
vi.mock('../print_agent/agent', () => ({ listPrinters: async () => [{ id: 'p' }] }));

import { Dashboard } from './dashboard';

const o = (id: string, status = 'queued', extra: Partial<Order> = {}): Order => ({
  id, order_number: id.toUpperCase(), status, payment_status: 'unpaid', created_at: '2026-01-01T08:00:00Z', customer_name: `c-${id}`, ...extra,
});
const answer = async (i: number, value: unknown) => act(async () => api.orders[i].resolve(value));
const fail = async (i: number, err: unknown) => act(async () => api.orders[i].reject(err));
const changed = () => act(() => void window.dispatchEvent(new CustomEvent('nadr:orders-changed')));
const rows = () => Array.from(document.querySelectorAll('tbody tr')).map((r) => r.getAttribute('data-order-id'));
const panelLabel = () => document.querySelector('.order-panel__label')?.textContent;

beforeEach(() => {
  Object.assign(api, { orders: [], calls: [], gates: [] });
  toasts.length = 0;
  Object.defineProperty(window, 'innerWidth', { value: 1400, configurable: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const mount = () => render(<LanguageProvider><Dashboard /></LanguageProvider>);

describe('Dashboard', () => {
  it('shows the figures and the live orders, newest first, selecting the first', async () => {
    mount();
    expect(screen.getByText('جاري تحميل لوحة التحكم...')).toBeTruthy();
    await answer(0, [o('a', 'queued', { created_at: '2026-01-01T08:00:00Z' }), o('b', 'ready', { created_at: '2026-01-01T09:00:00Z' })]);
    expect(rows()).toEqual(['b', 'a']);
    expect(panelLabel()).toBe('#A');
    expect(screen.getByText('5% عن أمس')).toBeTruthy();
    expect(screen.getByText('12.500')).toBeTruthy();
    fireEvent.click(screen.getByText('اسم العميل', { selector: '.sort-header__label' }));
    expect(rows()).toEqual(['a', 'b']);
    await changed();
    await answer(1, { orders: [] });
    expect(screen.getByText('لا توجد طلبات نشطة')).toBeTruthy();
    expect(screen.getByText('اختر طلباً')).toBeTruthy();
  });

  it('applies only the latest load when loads overlap', async () => {
    mount();
    await answer(0, [o('a')]);
    await changed(); // started before the handover was recorded
    await changed();
    await answer(2, [o('b')]);
    await answer(1, [o('a', 'ready')]);
    expect(rows()).toEqual(['b']);
    expect(panelLabel()).toBe('#B');
  });

  it('replaces the screen with a failed load until the next success keeps the selection', async () => {
    mount();
    await answer(0, [o('a'), o('b', 'queued', { created_at: '2026-01-01T07:00:00Z' })]);
    fireEvent.click(screen.getByText('c-b'));
    await changed();
    await fail(1, new Error('تعذر الاتصال بالخادم. تحقق من الإنترنت وحاول مجدداً.'));
    expect(screen.getByText('تعذر الاتصال بالخادم. تحقق من الإنترنت وحاول مجدداً.')).toBeTruthy();
    expect(document.querySelector('.order-panel')).toBeNull();
    await changed();
    await answer(2, [o('a'), o('b', 'queued', { created_at: '2026-01-01T07:00:00Z' })]);
    expect(panelLabel()).toBe('#B');
  });

  it('keeps the handover on its order while a reload changes the selection', async () => {
    mount();
    await answer(0, [o('a', 'ready')]);
    fireEvent.click(document.querySelector('.order-panel__action')!);
    fireEvent.click(document.querySelector('.order-panel__action')!);
    await changed();
    await answer(1, [o('z', 'ready', { payment_status: 'paid' })]);
    expect(panelLabel()).toBe('#Z');
    await act(async () => api.gates[0]());
    await act(async () => api.gates[1]());
    expect(api.calls).toEqual(['pay a', 'collected a']);
    expect(toasts).toEqual([{ title: 'تم التنفيذ', tone: 'success', osNotify: false }]);
    expect(document.querySelector('.order-panel__action')!.textContent).toBe('...');
    expect(api.orders).toHaveLength(3);
    await answer(2, [o('z', 'ready', { payment_status: 'paid' })]);
    await act(async () => {});
    expect(document.querySelector('.order-panel__action')!.textContent).toBe('تسليم');
  });

  it('shows an answer slower than its period', async () => {
    vi.useFakeTimers();
    mount();
    await act(async () => void vi.advanceTimersByTime(20_000));
    await act(async () => void vi.advanceTimersByTime(20_000));
    await answer(0, [o('a')]);
    expect(rows()).toEqual(['a']);
    await answer(1, [o('a', 'ready')]);
    expect(document.querySelector('tbody')!.textContent).toContain('جاهز');
  });

  it('reloads every 20 s and stops, dropping late answers, once left', async () => {
    vi.useFakeTimers();
    const view = mount();
    await answer(0, [o('a')]);
    await act(async () => void vi.advanceTimersByTime(20_000));
    expect(api.orders).toHaveLength(2);
    view.unmount();
    await answer(1, [o('b')]);
    await act(async () => void vi.advanceTimersByTime(60_000));
    await changed();
    expect(api.orders).toHaveLength(2);
  });
});

describe('Dashboard below 1280 px', () => {
  beforeEach(() => Object.defineProperty(window, 'innerWidth', { value: 1024, configurable: true }));
  const dialog = () => document.querySelector<HTMLElement>('.order-dialog [role="dialog"]');
  const row = (id: string) => document.querySelector<HTMLElement>(`tbody tr[data-order-id="${id}"]`)!;

  it('opens the chosen order in a dialog with the panel and its action; Escape and the close button close it', async () => {
    mount();
    await answer(0, [o('a'), o('b', 'ready', { payment_status: 'paid' })]);
    expect(document.querySelector('.order-panel')).toBeNull();
    row('b').focus();
    fireEvent.click(row('b'));
    expect(dialog()!.getAttribute('aria-label')).toBe('تفاصيل الطلب');
    expect(panelLabel()).toBe('#B');
    expect(dialog()!.querySelector('.order-panel__action')!.textContent).toBe('تسليم');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(row('b'));

    fireEvent.keyDown(row('a'), { key: 'Enter' });
    expect(panelLabel()).toBe('#A');
    fireEvent.click(screen.getByRole('button', { name: 'إغلاق' }));
    expect(dialog()).toBeNull();
  });

  it('closes when its order leaves the active list, and runs the action on its order', async () => {
    mount();
    await answer(0, [o('a', 'ready'), o('b', 'queued', { created_at: '2026-01-01T07:00:00Z' })]);
    fireEvent.click(row('a'));
    fireEvent.click(dialog()!.querySelector('.order-panel__action')!);
    expect(api.calls).toEqual(['pay a']);
    await changed();
    await answer(1, [o('b', 'queued')]);
    expect(dialog()).toBeNull();
    expect(rows()).toEqual(['b']);
  });
});
