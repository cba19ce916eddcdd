// Decides whether the back end can be reached: a health probe on a timer,
// plus every REST answer or failure reported by the request layer.
import { apiBase } from './config';
import { CONNECTION_LOST_EVENT, CONNECTION_RESTORED_EVENT } from './events';
import { webRequest } from './web_request';

export type ConnectionStatus = 'checking' | 'online' | 'offline';

export interface ConnectionSnapshot {
  status: ConnectionStatus;
  lastOkAt: number | null;
  lastCheckAt: number | null;
  consecutiveFailures: number;
}

export const HEALTH_PATH = '/api/v1/health';
export const ONLINE_INTERVAL_MS = 20_000;
export const FAILING_INTERVAL_MS = 5_000;
export const PROBE_TIMEOUT_MS = 8_000;
export const FAILURES_FOR_OFFLINE = 2;

type Listener = (snapshot: ConnectionSnapshot) => void;
type Probe = () => Promise<boolean>;

/** GET of the health address; any answer with a status means reachable. */
export async function probeHealth(): Promise<boolean> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
  const url = `${apiBase}${HEALTH_PATH}`;
  const headers = { Accept: 'application/json', 'Cache-Control': 'no-store' };
  try {
    // High priority: the probe never waits behind other transfers of the host.
    await webRequest(url, { method: 'GET', headers, signal: controller.signal }, {
      host: { priority: 'high' },
      page: { cache: 'no-store' },
    });
    return true;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

function browserOnline(): boolean {
  try {
    return typeof navigator === 'undefined' || navigator.onLine !== false;
  } catch {
    return true;
  }
}

function raise(name: string): void {
  try {
    window.dispatchEvent(new Event(name));
  } catch {
    // no window to tell
  }
}

export function createConnectionMonitor(probe: Probe = probeHealth) {
  let status: ConnectionStatus = 'checking';
  let lastOkAt: number | null = null;
  let lastCheckAt: number | null = null;
  let consecutiveFailures = 0;
  const listeners = new Set<Listener>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let inFlight = false;
  let started = false;
  let wasOffline = false;

  const getSnapshot = (): ConnectionSnapshot => ({ status, lastOkAt, lastCheckAt, consecutiveFailures });
  const isOnline = () => status === 'online';

  function notify(): void {
    const snapshot = getSnapshot();
    for (const listener of [...listeners]) {
      try {
        listener(snapshot);
      } catch {
        // one broken subscriber must not silence the others
      }
    }
  }

  function setStatus(next: ConnectionStatus): void {
    if (next !== status) {
      status = next;
      if (next === 'offline') {
        wasOffline = true;
        raise(CONNECTION_LOST_EVENT);
      } else if (next === 'online' && wasOffline) {
        wasOffline = false;
        raise(CONNECTION_RESTORED_EVENT);
      }
    }
    notify();
  }

  function schedule(ms: number): void {
    if (!started) return;
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      void tick(false);
    }, ms);
  }

  async function tick(forced: boolean): Promise<boolean> {
    if (!started && !forced) return isOnline();
    if (inFlight) return isOnline();
    inFlight = true;
    lastCheckAt = Date.now();
    if (!browserOnline()) {
      consecutiveFailures = FAILURES_FOR_OFFLINE;
      inFlight = false;
      setStatus('offline');
      schedule(FAILING_INTERVAL_MS);
      return false;
    }
    if (status === 'checking') notify();
    let ok = false;
    try {
      ok = await probe();
    } catch {
      ok = false;
    }
    inFlight = false;
    if (ok) {
      consecutiveFailures = 0;
      lastOkAt = Date.now();
      setStatus('online');
      schedule(ONLINE_INTERVAL_MS);
      return true;
    }
    consecutiveFailures += 1;
    if (consecutiveFailures >= FAILURES_FOR_OFFLINE || status === 'offline') setStatus('offline');
    else notify();
    schedule(FAILING_INTERVAL_MS);
    return false;
  }

  const onBrowserOffline = () => {
    consecutiveFailures = FAILURES_FOR_OFFLINE;
    setStatus('offline');
    schedule(FAILING_INTERVAL_MS);
  };
  const onBrowserOnline = () => {
    void tick(true);
  };

  return {
    start(): void {
      if (started) return;
      started = true;
      try {
        window.addEventListener('online', onBrowserOnline);
        window.addEventListener('offline', onBrowserOffline);
      } catch {
        // without the browser's events the probe timer still runs
      }
      void tick(false);
    },
    subscribe(listener: Listener): () => void {
      listeners.add(listener);
      try {
        listener(getSnapshot());
      } catch {
        // ignored, as for every notification
      }
      return () => {
        listeners.delete(listener);
      };
    },
    getSnapshot,
    isOnline,
    checkNow: (): Promise<boolean> => tick(true),
    reportNetworkSuccess(): void {
      consecutiveFailures = 0;
      lastOkAt = Date.now();
      setStatus('online');
    },
    reportNetworkFailure(): void {
      consecutiveFailures += 1;
      if (consecutiveFailures >= FAILURES_FOR_OFFLINE) setStatus('offline');
      else notify();
      schedule(FAILING_INTERVAL_MS);
    },
    /** Stops timers and listeners; for tests and for a page being torn down. */
    stop(): void {
      started = false;
      if (timer !== null) clearTimeout(timer);
      timer = null;
      try {
        window.removeEventListener('online', onBrowserOnline);
        window.removeEventListener('offline', onBrowserOffline);
      } catch {
        // nothing was added
      }
    },
  };
}

export type ConnectionMonitor = ReturnType<typeof createConnectionMonitor>;

export const connectionMonitor: ConnectionMonitor = createConnectionMonitor();
