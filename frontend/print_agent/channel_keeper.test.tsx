import { cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChannelCallbacks } from './device_channel';

const state = vi.hoisted(() => ({
  token: 'tok' as string | null,
  pushed: [] as Record<string, unknown>[],
  opened: [] as { token: string; callbacks: ChannelCallbacks; closed: boolean }[],
  extraCloses: 0,
}));

vi.mock('../services/session', () => ({ useAuth: () => ({ token: state.token }) }));
vi.mock('../ui/toast', () => ({ useToast: () => ({ push: (t: Record<string, unknown>) => state.pushed.push(t) }) }));
vi.mock('../i18n/language', async () => {
  const real = await vi.importActual<typeof import('../i18n/language')>('../i18n/language');
  return { useLanguage: () => ({ language: 'ar', t: real.translator('ar') }) };
});
vi.mock('./device_channel', () => ({
  openDeviceChannel: (token: string, callbacks: ChannelCallbacks) => {
    const entry = { token, callbacks, closed: false };
    state.opened.push(entry);
    return () => {
      entry.closed = true;
      throw new Error('closing trouble is ignored');
    };
  },
  closeDeviceChannel: () => state.extraCloses++,
}));

import { DeviceChannelKeeper } from './channel_keeper';

let changes = 0;
const onChange = () => changes++;

beforeEach(() => {
  Object.assign(state, { token: 'tok', pushed: [], opened: [], extraCloses: 0 });
  changes = 0;
  window.addEventListener('nadr:orders-changed', onChange);
});
afterEach(() => {
  cleanup();
  window.removeEventListener('nadr:orders-changed', onChange);
});

describe('DeviceChannelKeeper', () => {
  it('opens nothing without a token', () => {
    state.token = null;
    render(<DeviceChannelKeeper />);
    expect(state.opened).toEqual([]);
  });

  it('turns channel events into toasts and order-change events', () => {
    render(<DeviceChannelKeeper />);
    const cb = state.opened[0].callbacks;
    cb.onOrderCreated!({ order_id: 42, order_number: ' 1001 ' });
    cb.onOrderCreated!({ order_id: 43, order_number: '#1002' });
    cb.onOrderCreated!({});
    cb.onPrintStatus!('متصل بخادم الطباعة', 'connected');
    cb.onPrintStatus!('انقطع الاتصال بخادم الطباعة', 'disconnected');
    cb.onPrintStatus!('جاري طباعة طلب…', 'printing');
    cb.onPrintStatus!('اكتملت مهمة طباعة', 'printed');
    cb.onPrintFailed!('تعذر تحميل الملف (404)');
    const [a, b, c, busy, done, fail] = state.pushed;
    expect(a).toEqual({ id: 'ws-order-42', tone: 'success', title: 'طلب جديد #1001', detail: 'تم استلام طلب من العميل', durationMs: 5000 });
    expect(b.title).toBe('طلب جديد #1002');
    expect(c.title).toBe('طلب جديد');
    expect(String(c.id)).toMatch(/^ws-order-\d+$/);
    expect(busy).toMatchObject({ tone: 'info', title: 'جاري طباعة طلب…', durationMs: 2500, osNotify: false });
    expect(String(busy.id)).toMatch(/^print-busy-\d+$/);
    expect(done).toMatchObject({ tone: 'success', title: 'اكتملت مهمة طباعة', durationMs: 3500 });
    expect(done.osNotify).toBeUndefined();
    expect(fail).toMatchObject({ tone: 'danger', title: 'فشلت الطباعة', detail: 'تعذر تحميل الملف (404)', durationMs: 7000 });
    expect(state.pushed).toHaveLength(6);
    expect(changes).toBe(5);
  });

  it('reopens on connection-restored despite closing errors, and closes on unmount', () => {
    const view = render(<DeviceChannelKeeper />);
    window.dispatchEvent(new CustomEvent('nadr:connection-restored'));
    expect(state.opened.map((o) => [o.token, o.closed])).toEqual([['tok', true], ['tok', false]]);
    expect(state.extraCloses).toBe(1);
    expect(changes).toBe(1);
    view.unmount();
    expect(state.opened[1].closed).toBe(true);
    window.dispatchEvent(new CustomEvent('nadr:connection-restored'));
    expect(state.opened).toHaveLength(2);
  });

  it('names each job cut off at the printer on a card of its own', () => {
    render(<DeviceChannelKeeper />);
    const cb = state.opened[0].callbacks;
    const text = 'توقف البرنامج أثناء طباعة هذا الطلب.';
    cb.onPrintFailed!(text, { key: 'k-1', order_id: 'ord-7' });
    cb.onPrintFailed!(text, { key: 'k-2', order_id: 12 });
    expect(state.pushed.map((t) => [t.id, t.title, t.detail])).toEqual([
      ['print-fail-k-1', 'فشلت طباعة الطلب #ord-7', text],
      ['print-fail-k-2', 'فشلت طباعة الطلب #12', text],
    ]);
  });

  it('tells once that the print record lives in memory only, and keeps the channel', () => {
    const view = render(<DeviceChannelKeeper />);
    window.dispatchEvent(new CustomEvent('nadr:print-ledger-memory-only'));
    window.dispatchEvent(new CustomEvent('nadr:print-ledger-memory-only'));
    view.unmount();
    render(<DeviceChannelKeeper />);
    window.dispatchEvent(new CustomEvent('nadr:print-ledger-memory-only'));
    expect(state.pushed).toEqual([{
      id: 'print-ledger-memory-only', tone: 'warning', durationMs: 0, osNotify: false,
      title: 'تعذر حفظ سجل الطباعة على هذا الجهاز',
      detail: 'تستمر الطباعة، لكن إن توقف البرنامج فجأة فقد تُطبع مهمة سبق طبعها مرة أخرى.',
    }]);
    expect(state.opened.filter((o) => !o.closed)).toHaveLength(1);
  });
});
