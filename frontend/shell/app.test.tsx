import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { channel, connection, session } from './doubles.test_support';

vi.mock('../services/session', async () => (await import('./doubles.test_support')).sessionModule());
vi.mock('../services/connection', async () => (await import('./doubles.test_support')).connectionModule());
vi.mock('../print_agent/channel_state', async () => (await import('./doubles.test_support')).channelStateModule());
vi.mock('../services/api_client', async () => ({ ApiClient: (await import('./doubles.test_support')).pendingApi(), asList: () => [] }));

import { LanguageProvider } from '../i18n/language';
import { ToastProvider } from '../ui/toast';
import type { ShopMe } from '../services/record_types';
import { App } from './app';
import { MemoryRouter, useRouter, type RouterValue } from '../services/router';

let router: RouterValue;
function Spy() {
  router = useRouter();
  return null;
}

function mount(initialPath = '/') {
  return render(
    <LanguageProvider>
      <MemoryRouter initialPath={initialPath}>
        <Spy />
        <ToastProvider>
          <App />
        </ToastProvider>
      </MemoryRouter>
    </LanguageProvider>,
  );
}

const me = (store: Partial<ShopMe['store']>, device: Partial<ShopMe['device']> = {}) =>
  ({ store: { id: 1, name: 'مكتبة النور', ...store }, device }) as ShopMe;

const go = (path: string) => act(() => router.navigate(path));
const activeNav = () => Array.from(document.querySelectorAll('.nav-item[aria-current="page"]')).map((a) => a.textContent);
const accountButton = () => screen.getByRole('button', { name: 'معلومات المكتبة' });

beforeEach(() => {
  session.reset();
  connection.online = true;
  channel.up = true;
});
afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('route guard', () => {
  it('waits for the stored token, then shows pairing without one (replacing the entry)', () => {
    session.set({ ready: false });
    mount();
    expect(document.querySelector('.pairing, .shell')).toBeNull();
    act(() => session.set({ ready: true }));
    expect(document.querySelector('.pairing')).toBeTruthy();
    expect(router.entries).toEqual(['/login']);
  });

  it('draws the shell at once with a token, before the profile, with the fallbacks', () => {
    session.set({ token: 'tok' });
    mount();
    expect(document.querySelector('.shell')).toBeTruthy();
    expect(document.querySelector('.sidebar__store-box')).toBeNull();
    expect(accountButton().textContent).toContain('D');
    expect(accountButton().textContent).toContain('الجهاز');
    expect(accountButton().textContent).toContain('المكتبة');
    expect(activeNav()).toEqual(['الرئيسية']);
  });

  it('returns to pairing when the token goes away, and guards every path after that', () => {
    session.set({ token: 'tok' });
    mount();
    go('/orders');
    act(() => session.set({ token: null, me: null }));
    expect(document.querySelector('.pairing')).toBeTruthy();
    expect(router.entries).toEqual(['/', '/login']);
    go('/settings');
    expect(router.path).toBe('/login');
  });

  it('logging out from the account page lands on pairing with the entry replaced', () => {
    session.set({ token: 'tok' });
    session.logout.mockImplementation(() => session.set({ token: null, me: null }));
    mount();
    go('/account');
    act(() => void fireEvent.click(screen.getByRole('button', { name: 'خروج' })));
    expect(session.logout).toHaveBeenCalledTimes(1);
    expect(router.entries).toEqual(['/', '/login']);
    expect(document.querySelector('.pairing')).toBeTruthy();
  });

  it('sends unknown guarded paths home, replacing the entry', () => {
    session.set({ token: 'tok' });
    mount();
    go('/nowhere');
    expect(router.entries).toEqual(['/', '/']);
  });

  it('sends a visit to /login with a token home', () => {
    session.set({ token: 'tok' });
    mount('/login');
    expect(router.entries).toEqual(['/']);
    expect(document.querySelector('.shell')).toBeTruthy();
  });
});

describe('shell', () => {
  it('F2 opens the pickup desk even from a text field; no item is active there', () => {
    session.set({ token: 'tok' });
    mount();
    go('/orders');
    const field = document.createElement('input');
    document.querySelector('.shell__content')!.appendChild(field);
    field.focus();
    const ev = new KeyboardEvent('keydown', { key: 'F2', ctrlKey: true, bubbles: true, cancelable: true });
    act(() => void field.dispatchEvent(ev));
    expect(ev.defaultPrevented).toBe(true);
    expect(router.path).toBe('/pickup');
    expect(activeNav()).toEqual([]);
  });

  it('F2 on the pairing screen does nothing', () => {
    mount();
    act(() => void fireEvent.keyDown(window, { key: 'F2' }));
    expect(router.path).toBe('/login');
  });

  it('marks the account button as the current page on /account and navigates there when pressed', () => {
    session.set({ token: 'tok', me: me({ name: 'Al Noor' }, { name: 'Front Desk' }) });
    mount();
    expect(accountButton().getAttribute('aria-current')).toBeNull();
    act(() => void fireEvent.click(accountButton()));
    expect(router.path).toBe('/account');
    expect(accountButton().getAttribute('aria-current')).toBe('page');
    expect(accountButton().textContent).toMatch(/^FDFront DeskAl Noor/);
    expect(activeNav()).toEqual([]);
  });

  it.each([
    [true, true, '', 'متصل'],
    [true, true, '  ', 'متصل'],
    [true, true, 'مكتبة النور', 'متصل — مكتبة النور'],
    [false, true, 'مكتبة النور', 'غير متصل'],
    [true, false, 'مكتبة النور', 'غير متصل'],
  ])('connection line (online %s, channel up %s, store %j) reads %j', (online, channelUp, name, text) => {
    connection.online = online;
    channel.up = channelUp;
    session.set({ token: 'tok', me: me({ name }) });
    mount();
    expect(screen.getByRole('status', { name: text }).textContent).toBe(text);
  });

  it('warns once when the token store keeps the token in memory only', () => {
    mount();
    act(() => {
      window.dispatchEvent(new Event('nadr:token-store-memory-only'));
      window.dispatchEvent(new Event('nadr:token-store-memory-only'));
    });
    const cards = document.querySelectorAll('.toast-card--warning');
    expect(cards).toHaveLength(1);
    expect(cards[0].textContent).toContain('تعذر الوصول إلى مخزن النظام الآمن');
  });

  it('in English the sidebar runs left to right and the nav texts follow', () => {
    localStorage.setItem('nadr_language', 'en');
    session.set({ token: 'tok', me: me({ name: 'Al Noor' }) });
    mount();
    expect(document.documentElement.getAttribute('dir')).toBe('ltr');
    expect(document.querySelector('.sidebar__top')!.getAttribute('dir')).toBe('ltr');
    expect(activeNav()).toEqual(['Home']);
    const link = screen.getByRole('link', { name: 'Print Queue' });
    let prevented = false;
    link.addEventListener('click', (e) => void (prevented = e.defaultPrevented));
    act(() => void fireEvent.click(link));
    expect(prevented).toBe(true);
    expect(router.entries).toEqual(['/', '/queue']);
    expect(activeNav()).toEqual(['Print Queue']);
  });
});
