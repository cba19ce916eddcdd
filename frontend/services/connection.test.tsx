import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createConnectionMonitor } from './connection_monitor';
import { CONNECTION_LOST_EVENT, CONNECTION_RESTORED_EVENT } from './events';

type Monitor = ReturnType<typeof createConnectionMonitor>;

let monitor: Monitor;
let answers: boolean[];
let probes: number;
const events: string[] = [];
const record = (e: Event) => events.push(e.type);

/** A probe that answers from the queue (true = the back end answered). */
function probe(): Promise<boolean> {
  probes += 1;
  return Promise.resolve(answers.length ? answers.shift()! : true);
}

beforeEach(() => {
  vi.useFakeTimers();
  answers = [];
  probes = 0;
  events.length = 0;
  monitor = createConnectionMonitor(probe);
  window.addEventListener(CONNECTION_LOST_EVENT, record);
  window.addEventListener(CONNECTION_RESTORED_EVENT, record);
});

afterEach(() => {
  cleanup();
  monitor.stop();
  window.removeEventListener(CONNECTION_LOST_EVENT, record);
  window.removeEventListener(CONNECTION_RESTORED_EVENT, record);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const flush = () => vi.advanceTimersByTimeAsync(0);

describe('connection monitor', () => {
  it('goes from checking to online on the first probe without a restored event, then probes every 20 s', async () => {
    const seen: string[] = [];
    monitor.subscribe((s) => seen.push(s.status));
    expect(monitor.getSnapshot().status).toBe('checking');
    monitor.start();
    monitor.start();
    await flush();
    expect(monitor.getSnapshot()).toMatchObject({ status: 'online', consecutiveFailures: 0 });
    expect(seen[0]).toBe('checking');
    expect(events).toEqual([]);
    expect(probes).toBe(1);
    await vi.advanceTimersByTimeAsync(19_999);
    expect(probes).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(probes).toBe(2);
  });

  it('stays online after one failed request, probes 5 s later, and goes offline once on the second', async () => {
    monitor.start();
    await flush();
    monitor.reportNetworkFailure();
    expect(monitor.getSnapshot()).toMatchObject({ status: 'online', consecutiveFailures: 1 });
    answers.push(false);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(probes).toBe(2);
    expect(monitor.getSnapshot().status).toBe('offline');
    monitor.reportNetworkFailure();
    expect(events).toEqual([CONNECTION_LOST_EVENT]);
  });

  it('raises restored exactly once when any success ends an outage', async () => {
    monitor.start();
    await flush();
    monitor.reportNetworkFailure();
    monitor.reportNetworkFailure();
    monitor.reportNetworkSuccess();
    monitor.reportNetworkSuccess();
    expect(events).toEqual([CONNECTION_LOST_EVENT, CONNECTION_RESTORED_EVENT]);
    answers.push(false, false, true);
    await vi.advanceTimersByTimeAsync(20_000 + 5_000 + 5_000);
    expect(events).toEqual([CONNECTION_LOST_EVENT, CONNECTION_RESTORED_EVENT, CONNECTION_LOST_EVENT, CONNECTION_RESTORED_EVENT]);
  });

  it('goes offline at once on the browser event and when the browser has no network, without a request', async () => {
    monitor.start();
    await flush();
    window.dispatchEvent(new Event('offline'));
    expect(monitor.getSnapshot()).toMatchObject({ status: 'offline', consecutiveFailures: 2 });
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    expect(await monitor.checkNow()).toBe(false);
    expect(probes).toBe(1);
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
    window.dispatchEvent(new Event('online'));
    await flush();
    expect(monitor.getSnapshot().status).toBe('online');
  });

  it('runs one probe at a time and survives a throwing subscriber', async () => {
    let release!: (ok: boolean) => void;
    const slow = createConnectionMonitor(() => {
      probes += 1;
      return new Promise<boolean>((resolve) => (release = resolve));
    });
    slow.subscribe(() => {
      throw new Error('broken screen');
    });
    const first = slow.checkNow();
    expect(await slow.checkNow()).toBe(false);
    expect(probes).toBe(1);
    release(true);
    expect(await first).toBe(true);
    slow.stop();
  });
});

describe('offline banner', () => {
  it('shows while offline and its retry runs a forced check', async () => {
    const mod = await import('./connection');
    const { LanguageProvider } = await import('../i18n/language');
    const checkNow = vi.spyOn(mod.connectionMonitor, 'checkNow').mockResolvedValue(false);
    vi.spyOn(mod.connectionMonitor, 'start').mockImplementation(() => {});
    render(
      <LanguageProvider>
        <mod.ConnectionProvider>
          <mod.OfflineBanner />
        </mod.ConnectionProvider>
      </LanguageProvider>,
    );
    expect(screen.queryByRole('status')).toBeNull();
    act(() => {
      mod.connectionMonitor.reportNetworkFailure();
      mod.connectionMonitor.reportNetworkFailure();
    });
    expect(screen.getByRole('status').textContent).toContain('انقطع الاتصال');
    expect(screen.getByRole('status').textContent).toContain('وضع عدم الاتصال.');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'إعادة المحاولة' }));
    });
    expect(checkNow).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'إعادة المحاولة' })).toBeTruthy();
    act(() => mod.connectionMonitor.reportNetworkSuccess());
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('counts as online outside the provider', async () => {
    const mod = await import('./connection');
    function Probe() {
      const { status, online } = mod.useConnection();
      return <span>{`${status} ${online}`}</span>;
    }
    render(<Probe />);
    expect(screen.getByText('online true')).toBeTruthy();
  });
});

describe('health probe', () => {
  it('counts any status as reachable and only a thrown error as a failure', async () => {
    const { probeHealth } = await import('./connection_monitor');
    const fetchMock = vi.fn().mockResolvedValueOnce(new Response(null, { status: 503 })).mockRejectedValueOnce(new TypeError('Failed to fetch'));
    vi.stubGlobal('fetch', fetchMock);
    try {
      expect(await probeHealth()).toBe(true);
      expect(await probeHealth()).toBe(false);
      const [url, init] = fetchMock.mock.calls[0];
      expect(url).toBe('http://127.0.0.1:4000/api/v1/health');
      expect(init).toMatchObject({ method: 'GET', cache: 'no-store', headers: { Accept: 'application/json', 'Cache-Control': 'no-store' } });
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
