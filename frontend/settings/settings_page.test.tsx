import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';

const fake = vi.hoisted(() => ({
  me: null as unknown,
  listeners: new Set<() => void>(),
  calls: [] as Array<[string, unknown]>,
  toasts: [] as Array<{ title: string; tone?: string; osNotify?: boolean }>,
  refreshMe: async () => {},
  failWith: null as Error | null,
}));
vi.mock('../services/session', async () => {
  const { useEffect, useState } = await import('preact/hooks');
  return {
    useAuth: () => {
      const [, bump] = useState(0);
      useEffect(() => {
        const listener = () => bump((n) => n + 1);
        fake.listeners.add(listener);
        return () => void fake.listeners.delete(listener);
      }, []);
      return { token: 'tok', me: fake.me, refreshMe: () => fake.refreshMe() };
    },
  };
});
vi.mock('../services/api_client', () => ({
  ApiClient: {
    updateStore: async (_token: string, body: unknown) => {
      fake.calls.push(['updateStore', body]);
      if (fake.failWith) throw fake.failWith;
    },
    setDeviceSecurity: async (_token: string, body: unknown) => void fake.calls.push(['setDeviceSecurity', body]),
  },
}));
vi.mock('../ui/toast', () => ({ useToast: () => ({ push: (toast: never) => fake.toasts.push(toast) }) }));
vi.mock('../services/host', () => ({ isInHost: () => false, openUrl: async () => {} }));

import { readShopMe } from '../services/record_readers';
import { SettingsPage } from './settings_page';

const STORE = {
  id: 's1', name: 'مكتبة النور', phone: '+96824123456', governorate: 'مسقط', wilayat: 'مطرح', area: 'روي', address: 'شارع روي',
  latitude: '23.58', longitude: 58.38, order_number_prefix: '#', is_active: true, device_confirm_phone: '+96891112233',
  opening_hours: [], auto_print_paid_orders: true, pay_at_pickup_print_policy: 'hold_until_paid',
  file_retention_policy: 'twenty_four_hours', paid_orders_priority: 'urgent',
};

// The profile as the session holds it: through the real reading layer.
const storeArrives = (store: Record<string, unknown> | null) => {
  fake.me = store ? readShopMe({ store: { ...store }, device: {} }) : null;
  fake.listeners.forEach((l) => l());
};
const setStore = (store: Record<string, unknown> | null) => act(() => storeArrives(store));

beforeEach(() => {
  Object.assign(fake, { me: null, calls: [], toasts: [], failWith: null });
  localStorage.clear();
  fake.refreshMe = async () => {};
});
afterEach(cleanup);

const mount = () => render(<LanguageProvider><SettingsPage /></LanguageProvider>);
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.input(field(label), { target: { value } });
const bar = () => document.querySelector('.settings-unsaved');
const saveAll = () => act(async () => void fireEvent.click(screen.getByRole('button', { name: 'حفظ الكل' })));

// Generous limits: the first render loads the whole screen on a loaded machine.
describe('SettingsPage', { timeout: 20_000 }, () => {
  it('keeps the form locked until the store record arrives, then shows it', async () => {
    mount();
    expect(field('اسم المكتبة').disabled).toBe(true);
    expect(field('كلمة مرور الجهاز').disabled).toBe(true);
    expect((screen.getByRole('switch', { name: 'السبت مغلق' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'الدفع عند الاستلام' }) as HTMLButtonElement).disabled).toBe(true);
    expect(bar()).toBeNull();
    await setStore(STORE);
    expect(field('اسم المكتبة').disabled).toBe(false);
    expect(field('اسم المكتبة').value).toBe('مكتبة النور');
    // The location stored as numeric text stays a location.
    expect(screen.getByText('23.58000, 58.38000')).toBeTruthy();
    expect(bar()).toBeNull();
  });

  it('counts edits, saves the store information with its ten keys and reports it', async () => {
    mount();
    await setStore(STORE);
    type('اسم المكتبة', 'النور');
    expect(bar()?.textContent).toContain('1');
    type('اسم المكتبة', 'مكتبة النور');
    expect(bar()).toBeNull();
    type('اسم المكتبة', ' مكتبة النور الجديدة ');
    type('الهاتف', '');
    fake.refreshMe = async () => storeArrives({ ...STORE, name: 'مكتبة النور الجديدة', phone: null });
    await saveAll();
    await waitFor(() => expect(fake.toasts).toHaveLength(1));
    expect(fake.calls).toEqual([['updateStore', {
      name: 'مكتبة النور الجديدة', phone: null, governorate: 'مسقط', wilayat: 'مطرح', area: 'روي', address: 'شارع روي',
      order_number_prefix: '#', latitude: 23.58, longitude: 58.38, is_active: true,
    }]]);
    expect(fake.toasts).toEqual([{ title: 'تم حفظ الإعدادات', tone: 'success', osNotify: false }]);
    expect(bar()).toBeNull();
  });

  it('tells a failed save at once, while the reload after it still waits for the back end', async () => {
    mount();
    await setStore(STORE);
    type('العنوان', 'شارع 2');
    fake.failWith = new Error('تعذر الاتصال بالخادم');
    let reloads = 0;
    fake.refreshMe = () => {
      reloads += 1;
      return new Promise<never>(() => {});
    };
    await saveAll();
    await waitFor(() => expect(fake.toasts).toEqual([{ title: 'تعذر الاتصال بالخادم', tone: 'danger', osNotify: false }]));
    expect(reloads).toBe(1);
    expect((screen.getByRole('button', { name: 'جاري الحفظ…' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('refuses a new OTP phone without a device password, sending nothing', async () => {
    mount();
    await setStore(STORE);
    type('هاتف رمز التحقق', '+96890000000');
    await saveAll();
    expect(fake.calls).toEqual([]);
    expect(fake.toasts).toEqual([{ title: 'كلمة مرور الجهاز يجب أن تكون 6 أحرف على الأقل', tone: 'danger', osNotify: false }]);
  });

  it('sends a policy at once with its one key, leaving unsaved edits counted', async () => {
    mount();
    await setStore(STORE);
    type('المنطقة', 'الخوير');
    const policy = screen.getByRole('button', { name: 'الدفع عند الاستلام' });
    expect(policy.textContent).toBe('hold_until_paid');
    fireEvent.click(policy);
    await act(async () => void fireEvent.click(screen.getByRole('option', { name: 'طباعة تلقائية فور الطلب' })));
    await waitFor(() => expect(fake.toasts).toHaveLength(1));
    expect(fake.calls).toEqual([['updateStore', { pay_at_pickup_print_policy: 'auto_print' }]]);
    expect(fake.toasts.at(-1)).toEqual({ title: 'تم حفظ سياسة الدفع عند الاستلام', tone: 'success', osNotify: false });
    expect(policy.textContent).toBe('طباعة تلقائية فور الطلب');
    expect(bar()?.textContent).toContain('1');
    expect(field('المنطقة').value).toBe('الخوير');
  });

  it('switches the language at once, toasting in the language it leaves', async () => {
    mount();
    await setStore(STORE);
    expect(screen.getByText('السبت')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'اللغة' }));
    fireEvent.click(screen.getByRole('option', { name: 'English' }));
    expect(document.documentElement.getAttribute('dir')).toBe('ltr');
    expect(screen.getByText('Saturday')).toBeTruthy();
    expect(fake.toasts).toEqual([{ title: 'تم حفظ اللغة', tone: 'success', osNotify: false }]);
  });

  it('tells that updates come only with the desktop program', async () => {
    mount();
    fireEvent.click(screen.getByRole('button', { name: 'تحديث' }));
    expect(fake.toasts).toEqual([{ title: 'Updates available in desktop app only.', tone: 'danger', osNotify: false }]);
  });
});
