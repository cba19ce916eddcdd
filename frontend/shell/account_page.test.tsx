import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ShopMe } from '../services/record_types';

const auth = vi.hoisted(() => ({
  me: null as unknown,
  token: 'tok' as string | null,
  logout: vi.fn(),
  refreshMe: vi.fn(async () => {}),
}));
const nav = vi.hoisted(() => ({ navigate: vi.fn() }));
const qr = vi.hoisted(() => ({ make: vi.fn() }));
const host = vi.hoisted(() => ({ os: 'Debian GNU/Linux 12', opened: [] as string[] }));
vi.mock('../services/session', () => ({ useAuth: () => auth }));
vi.mock('../services/connection', () => ({ useConnection: () => ({ online: true, status: 'online' }) }));
vi.mock('../services/router', () => ({ useNavigate: () => nav.navigate }));
vi.mock('./qr_image', () => ({ qrPngDataUrl: qr.make }));
vi.mock('../services/host', async () => {
  const real = await vi.importActual<typeof import('../services/host')>('../services/host');
  return {
    ...real,
    osLabel: async () => host.os,
    openUrl: async (url: string) => void host.opened.push(url),
  };
});
vi.mock('../i18n/language', async () => {
  const real = await vi.importActual<typeof import('../i18n/language')>('../i18n/language');
  return { ...real, useLanguage: () => ({ language: 'en', t: real.translator('en') }) };
});

import { AccountPage } from './account_page';

const hours = [
  { day_of_week: 0, open_time: '08:00:00', close_time: '22:30:00', is_closed: false },
  { day_of_week: 1, open_time: '09:00', close_time: '21:00', is_closed: true },
  { day_of_week: 6, open_time: '16:00:00', close_time: '23:00:00', is_closed: false },
];

function profile(store: Record<string, unknown> = {}, device: Record<string, unknown> = {}): ShopMe {
  return {
    store: {
      id: 1,
      name: 'مكتبة النور',
      slug: 'al-noor',
      phone: '+968 9123 4567',
      governorate: 'مسقط',
      wilayat: 'مطرح',
      area: '',
      opening_hours: hours,
      has_device_password: true,
      auto_print_paid_orders: true,
      order_number_prefix: 'NR',
      ...store,
    },
    device: { name: 'Counter PC', status: 'online', last_connected_at: '2026-12-16T08:00:00Z', app_version: '0.2.11', ...device },
  } as ShopMe;
}

const settle = () => act(async () => {});
const dayRows = () => [...document.querySelectorAll('.account-hours__day')].map((row) => row.textContent);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  auth.me = profile();
  auth.token = 'tok';
  qr.make.mockReset();
  host.opened.length = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  auth.logout.mockReset();
  nav.navigate.mockReset();
});

describe('AccountPage', () => {
  it.each([
    ['Saturday', '2026-12-19T12:00:00', 0],
    ['Friday', '2026-12-18T12:00:00', 6],
  ])('marks today on a %s and reads each day of the week', async (_name, now, todayIndex) => {
    vi.setSystemTime(new Date(now));
    render(<AccountPage />);
    await settle();
    const rows = dayRows();
    expect(rows).toHaveLength(7);
    expect(rows[todayIndex]).toContain('· Today');
    expect(rows.filter((r) => r!.includes('Today'))).toHaveLength(1);
    expect(rows[0]).toContain('08:00 – 22:30');
    expect(rows[1]).toContain('Closed'); // stored as closed
    expect(rows[2]).toContain('Closed'); // no entry
    expect(rows[6]).toContain('16:00 – 23:00');
  });

  it('shows the store, its policies and the device, with the local OS label', async () => {
    render(<AccountPage />);
    await settle();
    const text = document.body.textContent!;
    for (const part of ['مكتبة النور', '+968 9123 4567', 'مسقط · مطرح', 'Active', 'Set', 'Enabled', 'NR', 'Counter PC', 'v0.2.11']) {
      expect(text).toContain(part);
    }
    expect(text).toContain('Debian GNU/Linux 12');
    expect(document.querySelector('[data-card="device"] .ui-badge--success')).not.toBeNull();
    fireEvent.click(screen.getByText(/\/s\/al-noor|al-noor/, { selector: '.account-link' }));
    expect(host.opened).toHaveLength(1);
  });

  it('falls back without a profile and without a shop link', async () => {
    auth.me = null;
    render(<AccountPage />);
    await settle();
    expect(dayRows().every((r) => r!.includes('Closed'))).toBe(true);
    expect(screen.queryByText('QR')).toBeNull();
    expect(screen.getByText('Active', { selector: '.ui-badge' })).toBeTruthy();
    expect(screen.getByText('Linked device')).toBeTruthy();
    expect(screen.getAllByText('v0.2.11').length).toBeGreaterThan(0);
    cleanup();
    auth.me = profile({ is_active: false, slug: null, customer_shop_url: null, customer_shop_path: 'shop-x' }, { status: 'revoked' });
    render(<AccountPage />);
    await settle();
    expect(screen.getByText('Inactive')).toBeTruthy();
    expect(screen.getByText('shop-x')).toBeTruthy();
    expect(screen.queryByText('QR')).toBeNull();
    expect(document.querySelector('[data-card="device"] .ui-badge--warning')).not.toBeNull();
  });

  it('logs out at once and goes to the pairing screen', async () => {
    render(<AccountPage />);
    fireEvent.click(screen.getByText('Logout'));
    expect(auth.logout).toHaveBeenCalledTimes(1);
    expect(nav.navigate).toHaveBeenCalledWith('/login', { replace: true });
  });

  it('opens the QR dialog: "…" until the image, Escape and a click beside it close it', async () => {
    let done: (png: string) => void = () => {};
    qr.make.mockImplementation(() => new Promise((r) => (done = r)));
    render(<AccountPage />);
    fireEvent.click(screen.getByText('QR'));
    const dialog = screen.getByRole('dialog', { name: 'مكتبة النور' });
    expect(within(dialog).getByText('…')).toBeTruthy();
    await act(async () => done('data:image/png;base64,AAAA'));
    expect(within(dialog).getByAltText('QR Code').getAttribute('src')).toBe('data:image/png;base64,AAAA');
    expect(qr.make.mock.calls[0][0]).toMatch(/al-noor/);

    fireEvent.click(dialog);
    expect(screen.queryByRole('dialog')).not.toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();

    qr.make.mockRejectedValueOnce(new Error('no canvas'));
    fireEvent.click(screen.getByText('QR'));
    await settle();
    expect(screen.getByText('Failed to generate QR code')).toBeTruthy();
    fireEvent.click(document.querySelector('.shop-qr')!);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(qr.make).toHaveBeenCalledTimes(2);
  });

  it('keeps a hostile shop address on the site in the link, the opener and the QR code', async () => {
    const { siteBase } = await import('../services/config');
    auth.me = profile({ slug: null, customer_shop_path: null, customer_shop_url: 'foo:@127.0.0.1:8800/phish' });
    qr.make.mockResolvedValue('data:image/png;base64,AAAA');
    render(<AccountPage />);
    await settle();
    const link = document.querySelector<HTMLElement>('.account-link')!;
    fireEvent.click(link);
    fireEvent.click(screen.getByText('QR'));
    await settle();
    const addresses = [host.opened[0], qr.make.mock.calls[0][0] as string];
    expect(addresses).toEqual([`${siteBase}/@127.0.0.1:8800/phish`, `${siteBase}/@127.0.0.1:8800/phish`]);
    expect(addresses.map((a) => new URL(a).host)).toEqual([new URL(siteBase).host, new URL(siteBase).host]);
    expect(link.textContent).toBe(`${new URL(siteBase).host}/@127.0.0.1:8800/phish`);
  });
});
