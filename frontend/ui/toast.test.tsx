import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({
  inHost: false,
  granted: false,
  answer: 'granted',
  isPermissionGranted: vi.fn(),
  requestPermission: vi.fn(),
  send: vi.fn(),
}));

vi.mock('../services/host', () => ({
  isInHost: () => host.inHost,
  notifications: {
    isPermissionGranted: host.isPermissionGranted,
    requestPermission: host.requestPermission,
    send: host.send,
  },
}));

import { LanguageProvider } from '../i18n/language';
import { desktopNotifier, forgetDesktopPermission } from '../services/desktop_notifier';
import { ToastProvider, useToast, type ToastApi } from './toast';

let api: ToastApi;
function Probe() {
  api = useToast();
  return <span data-testid="unread">{api.unreadCount}</span>;
}

function mount() {
  return render(
    <LanguageProvider>
      <ToastProvider notifier={desktopNotifier}>
        <Probe />
      </ToastProvider>
    </LanguageProvider>,
  );
}

const titles = () => Array.from(document.querySelectorAll('.toast-card__title')).map((x) => x.textContent);
const flush = async () => {
  await import('../services/notification_binding');
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

beforeEach(() => {
  vi.useFakeTimers();
  forgetDesktopPermission();
  Object.assign(host, { inHost: false, granted: false, answer: 'granted' });
  host.isPermissionGranted.mockReset().mockImplementation(async () => host.granted);
  host.requestPermission.mockReset().mockImplementation(async () => host.answer);
  host.send.mockReset().mockResolvedValue(undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

describe('toast cards', () => {
  it('shows the last four with a pill; hidden cards do not count down and start afresh when shown', () => {
    mount();
    act(() => {
      for (let i = 1; i <= 6; i++) api.push({ id: `t${i}`, title: `T${i}`, durationMs: 5000 });
    });
    expect(titles()).toEqual(['T3', 'T4', 'T5', 'T6']);
    expect(screen.getByText('+2')).toBeTruthy();

    act(() => void vi.advanceTimersByTime(3000));
    act(() => void fireEvent.click(screen.getAllByRole('button', { name: 'إغلاق' })[3]));
    expect(titles()).toEqual(['T2', 'T3', 'T4', 'T5']);
    expect(screen.getByText('+1')).toBeTruthy();

    act(() => void vi.advanceTimersByTime(2000));
    expect(titles()).toEqual(['T1', 'T2']);
    expect(screen.queryByText(/^\+/)).toBeNull();
    act(() => void vi.advanceTimersByTime(3000));
    expect(titles()).toEqual(['T1']);
    act(() => void vi.advanceTimersByTime(2000));
    expect(titles()).toEqual([]);
    expect(api.notifications).toHaveLength(6);
  });

  it('pauses while pointed at and resumes with the time left', () => {
    mount();
    act(() => api.push({ title: 'Hold', durationMs: 5000 }));
    act(() => void vi.advanceTimersByTime(3000));
    const card = document.querySelector('.toast-card')!;
    act(() => void fireEvent.mouseEnter(card));
    const life = document.querySelector('.toast-card__life') as HTMLElement;
    expect(life.style.animationPlayState).toBe('paused');
    // one step a tenth of a second where the page paints without compositing
    expect(life.style.getPropertyValue('--life-steps')).toBe('50');
    act(() => void vi.advanceTimersByTime(60_000));
    expect(titles()).toEqual(['Hold']);
    act(() => void fireEvent.mouseLeave(card));
    act(() => void vi.advanceTimersByTime(1999));
    expect(titles()).toEqual(['Hold']);
    act(() => void vi.advanceTimersByTime(1));
    expect(titles()).toEqual([]);
  });

  it('without compositing, a bar starts on the next tenth of the page clock, and after a pause goes on from where it stopped', () => {
    // The web view's animations, as far as the card reads and moves them.
    const bars: { startTime: number | null; currentTime: number }[] = [];
    const clock = { currentTime: 5010 };
    Object.defineProperty(document, 'timeline', { value: clock, configurable: true });
    const getAnimations = vi.fn(() => bars);
    Object.defineProperty(HTMLElement.prototype, 'getAnimations', { value: getAnimations, configurable: true });
    document.documentElement.setAttribute('data-paint', 'no-compositing');
    try {
      mount();
      bars.push({ startTime: null, currentTime: 0 });
      act(() => api.push({ title: 'Beat', durationMs: 5000 }));
      expect(bars[0].startTime).toBe(5100);

      const card = document.querySelector('.toast-card')!;
      act(() => void fireEvent.mouseEnter(card));
      // paused 730 ms into its run; the pointer leaves at 9000
      bars[0] = { startTime: null, currentTime: 730 };
      clock.currentTime = 9000;
      act(() => void fireEvent.mouseLeave(card));
      expect(bars[0].startTime).toBe(8300);
    } finally {
      document.documentElement.removeAttribute('data-paint');
      delete (HTMLElement.prototype as { getAnimations?: unknown }).getAnimations;
      delete (document as { timeline?: unknown }).timeline;
    }
  });

  it('a replacement keeps the running count unless its duration differs', () => {
    mount();
    act(() => api.push({ id: 'p', title: 'Printing', durationMs: 4000 }));
    act(() => void vi.advanceTimersByTime(3000));
    act(() => api.push({ id: 'p', title: 'Still printing', durationMs: 4000 }));
    act(() => void vi.advanceTimersByTime(1000));
    expect(titles()).toEqual([]);

    act(() => api.push({ id: 'q', title: 'Printing', durationMs: 4000 }));
    act(() => void vi.advanceTimersByTime(3000));
    act(() => api.push({ id: 'q', title: 'Done', tone: 'danger', durationMs: 7000 }));
    act(() => void vi.advanceTimersByTime(6999));
    expect(titles()).toEqual(['Done']);
    expect(document.querySelector('.toast-card--danger')).toBeTruthy();
    act(() => void vi.advanceTimersByTime(1));
    expect(titles()).toEqual([]);
  });

  it('a toast of duration 0 has no life bar and stays until closed; the close label follows the stored language', () => {
    localStorage.setItem('nadr_language', 'en');
    mount();
    act(() => api.push({ title: 'Sticky', durationMs: 0 }));
    act(() => void vi.advanceTimersByTime(600_000));
    expect(titles()).toEqual(['Sticky']);
    expect(document.querySelector('.toast-card__life')).toBeNull();
    act(() => void fireEvent.click(screen.getByRole('button', { name: 'Close' })));
    expect(titles()).toEqual([]);
    expect(screen.getByTestId('unread').textContent).toBe('1');
  });

  it('fails outside the provider', () => {
    const Lonely = () => {
      useToast();
      return null;
    };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Lonely />)).toThrow('useToast outside ToastProvider');
  });
});

describe('desktop notifications', () => {
  it('asks for permission once in the host and then notifies every push that allows it', async () => {
    host.inHost = true;
    mount();
    await act(flush);
    expect(host.requestPermission).toHaveBeenCalledTimes(1);
    act(() => {
      api.push({ title: 'New order', detail: '  #12  ' });
      api.push({ title: 'Quiet', osNotify: false });
      api.push({ title: 'Blank detail', detail: '   ' });
    });
    await act(flush);
    expect(host.send.mock.calls).toEqual([
      ['New order', '#12'],
      ['Blank detail', undefined],
    ]);
    expect(host.isPermissionGranted).toHaveBeenCalledTimes(1);
    expect(host.requestPermission).toHaveBeenCalledTimes(1);
    expect(api.unreadCount).toBe(3);
  });

  it.each([
    ['outside the host', { inHost: false }],
    ['when permission is refused', { inHost: true, answer: 'denied' }],
    ['when the permission query fails', { inHost: true, fail: true }],
  ])('sends nothing %s, yet keeps the toast and its history entry', async (_name, setup) => {
    Object.assign(host, setup);
    if ('fail' in setup) host.isPermissionGranted.mockRejectedValue(new Error('no service'));
    mount();
    act(() => api.push({ title: 'Saved' }));
    await act(flush);
    expect(host.send).not.toHaveBeenCalled();
    expect(titles()).toEqual(['Saved']);
    expect(api.notifications.map((x) => x.title)).toEqual(['Saved']);
  });

  it('a failing send is ignored', async () => {
    Object.assign(host, { inHost: true, granted: true });
    host.send.mockRejectedValue(new Error('bus down'));
    mount();
    act(() => api.push({ title: 'A' }));
    await act(flush);
    expect(host.requestPermission).not.toHaveBeenCalled();
    expect(host.send).toHaveBeenCalledTimes(1);
    expect(titles()).toEqual(['A']);
  });
});
