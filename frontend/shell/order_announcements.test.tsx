import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChannelCallbacks } from '../print_agent/device_channel';

const state = vi.hoisted(() => ({ callbacks: null as ChannelCallbacks | null, active: [] as Record<string, unknown>[] }));
vi.mock('../services/session', () => ({ useAuth: () => ({ token: 'tok' }) }));
vi.mock('../services/api_client', () => ({ ApiClient: { orders: async () => state.active } }));
vi.mock('../print_agent/device_channel', () => ({
  openDeviceChannel: (_token: string, callbacks: ChannelCallbacks) => {
    state.callbacks = callbacks;
    return () => {};
  },
  closeDeviceChannel: () => {},
}));

import { LanguageProvider } from '../i18n/language';
import { NewOrderWatcher } from '../orders/new_order_watcher';
import { DeviceChannelKeeper } from '../print_agent/channel_keeper';
import { ORDERS_CHANGED_EVENT, raiseWindowEvent } from '../services/events';
import { ToastProvider, useToast, type ToastApi } from '../ui/toast';

let api: ToastApi;
function Probe() {
  api = useToast();
  return null;
}

const desktop = { permission: async () => true, show: vi.fn(async (_title: string, _body?: string) => {}) };

const settle = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

async function mount() {
  render(
    <LanguageProvider>
      <ToastProvider notifier={desktop}>
        <Probe />
        <DeviceChannelKeeper />
        <NewOrderWatcher />
      </ToastProvider>
    </LanguageProvider>,
  );
  await settle(); // the first poll seeds with no active orders
}

const announced = () => api.notifications.map((n) => [n.id, n.title, n.detail]);
const order = (id: string, number: string, customer: string) => ({ id, order_number: number, customer_name: customer });

beforeEach(() => {
  state.active = [];
  desktop.show.mockClear();
});
afterEach(cleanup);

describe('an order announced by the channel and then by the poll', () => {
  it('raises both toasts and both desktop notifications', async () => {
    await mount();
    state.active = [order('42', '1001', 'سارة')];
    act(() => state.callbacks!.onOrderCreated!({ order_id: 42, order_number: '1001' }));
    await settle(); // the keeper's orders-changed event has made the watcher poll
    expect(announced()).toEqual([
      ['order-42', 'طلب جديد #1001', 'سارة'],
      ['ws-order-42', 'طلب جديد #1001', 'تم استلام طلب من العميل'],
    ]);
    expect(desktop.show.mock.calls).toEqual([
      ['طلب جديد #1001', 'تم استلام طلب من العميل'],
      ['طلب جديد #1001', 'سارة'],
    ]);
  });

  it('announces what the channel never saw, and an order that returns later, once more', async () => {
    await mount();
    state.active = [order('42', '1001', 'سارة'), order('43', '1002', 'علي')];
    act(() => state.callbacks!.onOrderCreated!({ order_id: 42, order_number: '1001' }));
    await settle();
    expect(announced().map(([id]) => id)).toEqual(['order-43', 'order-42', 'ws-order-42']);
    expect(desktop.show).toHaveBeenCalledTimes(3);

    state.active = [];
    act(() => raiseWindowEvent(ORDERS_CHANGED_EVENT));
    await settle(); // 42 leaves the active list ...
    state.active = [order('42', '1001', 'سارة')];
    act(() => raiseWindowEvent(ORDERS_CHANGED_EVENT));
    await settle(); // ... and comes back: the watcher announces it again
    expect(desktop.show).toHaveBeenCalledTimes(4);
    expect(desktop.show).toHaveBeenLastCalledWith('طلب جديد #1001', 'سارة');
  });
});
