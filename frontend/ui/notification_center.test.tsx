import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import { NotificationCenter, ToastProvider, useToast, type ToastApi } from './toast';

let api: ToastApi;
function Probe() {
  api = useToast();
  return null;
}

function mount() {
  render(
    <LanguageProvider>
      <ToastProvider>
        <Probe />
        <div data-testid="outside">outside</div>
        <NotificationCenter />
      </ToastProvider>
    </LanguageProvider>,
  );
}

const bell = () => document.querySelector('.notif-bell') as HTMLButtonElement;
const badge = () => document.querySelector('.notif-bell__badge')?.textContent ?? null;
const panel = () => screen.queryByRole('dialog');

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('notification centre', () => {
  it('shows 9+ for twelve unread, clears the badge on opening and counts later arrivals as unread', () => {
    mount();
    act(() => {
      for (let i = 1; i <= 12; i++) api.push({ title: `N${i}`, osNotify: false });
    });
    expect(badge()).toBe('9+');
    expect(bell().getAttribute('aria-label')).toBe('الإشعارات — 12 غير مقروء');

    act(() => void fireEvent.click(bell()));
    expect(badge()).toBeNull();
    expect(bell().getAttribute('aria-label')).toBe('الإشعارات');
    expect(panel()!.textContent).toContain('12 إشعار');
    expect(document.querySelectorAll('.notif-entry--unread')).toHaveLength(0);
    expect(document.querySelector('.notif-entry__title')!.textContent).toBe('N12');

    act(() => api.push({ title: 'Late', durationMs: 0 }));
    expect(panel()!.textContent).toContain('1 غير مقروء');
    expect(document.querySelectorAll('.notif-entry--unread')).toHaveLength(1);
  });

  it('closes on Escape, on a press outside and on the bell, but not on a press inside', () => {
    mount();
    const open = () => act(() => void fireEvent.click(bell()));
    open();
    act(() => void fireEvent.mouseDown(panel()!));
    expect(panel()).toBeTruthy();
    act(() => void fireEvent.keyDown(document, { key: 'Escape' }));
    expect(panel()).toBeNull();
    open();
    act(() => void fireEvent.mouseDown(screen.getByTestId('outside')));
    expect(panel()).toBeNull();
    open();
    open();
    expect(panel()).toBeNull();
  });

  it('removes one entry, clears all, and then shows the empty state', () => {
    localStorage.setItem('nadr_language', 'en');
    mount();
    act(() => {
      api.push({ id: 'a', title: 'A', tone: 'danger' });
      api.push({ id: 'b', title: 'B', detail: 'two' });
    });
    act(() => void fireEvent.click(bell()));
    const removes = screen.getAllByRole('button', { name: 'Remove notification' });
    act(() => void fireEvent.click(removes[0]));
    expect(Array.from(document.querySelectorAll('.notif-entry__title')).map((x) => x.textContent)).toEqual(['A']);
    expect(document.querySelector('.notif-entry__time')!.textContent).toBe('Just now');
    act(() => void fireEvent.click(screen.getByRole('button', { name: 'Clear all' })));
    expect(panel()!.textContent).toContain('Nothing new');
    expect(panel()!.textContent).toContain('No notifications yet');
    expect(screen.queryByRole('button', { name: 'Clear all' })).toBeNull();
    expect(titlesOnScreen()).toEqual(['A', 'B']);
  });
});

const titlesOnScreen = () => Array.from(document.querySelectorAll('.toast-card__title')).map((x) => x.textContent);
