import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ChannelCallbacks } from '../print_agent/channel';

const state = vi.hoisted(() => ({ callbacks: null as ChannelCallbacks | null, active: [] as Record<string, unknown>[] }));
vi.mock('../services/session', () => ({ useAuth: () => ({ token: 'tok' }) }));
vi.mock('../services/api_client', () => ({ ApiClient: { orders: async () => state.active } }));
vi.mock('../print_agent/channel', () => ({
  openDeviceChannel: (_token: string, callbacks: ChannelCallbacks) => {
    state.callbacks = callbacks;
    return () => {};
  },
  closeDeviceChannel: () => {},
}));

import { LanguageProvider } from '../i18n/language';
import { NewOrderWatcher } from '../orders/new_order_watcher';
import { DeviceChannelKeeper } from '../print_agent/keeper';
import { ToastProvider, useToast, type ToastApi } from '../ui/toast';

let api: ToastApi;
function Probe() {
  api = useToast();
  return null;
}

const settle = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

afterEach(cleanup);

describe('an order announced by the channel and then by the poll', () => {
  it('raises two toasts, one per announcer, as the watcher does not know the channel’s toasts', async () => {
    state.active = [];
    render(
      <LanguageProvider>
        <ToastProvider>
          <Probe />
          <DeviceChannelKeeper />
          <NewOrderWatcher />
        </ToastProvider>
      </LanguageProvider>,
    );
    await settle(); // the first poll seeds with no active orders
    state.active = [{ id: '42', order_number: '1001', customer_name: 'سارة' }];
    act(() => state.callbacks!.onOrderCreated!({ order_id: 42, order_number: '1001' }));
    await settle(); // the keeper's orders-changed event has made the watcher poll
    expect(api.notifications.map((n) => [n.id, n.title, n.detail])).toEqual([
      ['order-42', 'طلب جديد #1001', 'سارة'],
      ['ws-order-42', 'طلب جديد #1001', 'تم استلام طلب من العميل'],
    ]);
  });
});
