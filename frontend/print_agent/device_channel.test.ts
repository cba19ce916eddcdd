import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Handler = (...args: unknown[]) => void;
interface FakeSocket {
  url: string;
  opts: Record<string, unknown>;
  connected: boolean;
  handlers: Map<string, Handler>;
  emitted: { type: string; payload: Record<string, unknown> }[];
  disconnected: boolean;
  connects: number;
  fire(event: string, ...args: unknown[]): void;
}
const sockets = vi.hoisted(() => [] as FakeSocket[]);
const agent = vi.hoisted(() => ({ printers: [] as unknown[], listFails: false, dispatchResult: true, dispatched: [] as unknown[], flushes: 0, pairings: [] as string[] }));
const monitor = vi.hoisted(() => ({ failures: 0 }));

vi.mock('socket.io-client', () => ({
  io: (url: string, opts: Record<string, unknown>) => {
    const s: FakeSocket & Record<string, unknown> = {
      url, opts, connected: false, handlers: new Map(), emitted: [], disconnected: false, connects: 0,
      fire(event, ...args) { this.handlers.get(event)?.(...args); },
      on(event: string, h: Handler) { s.handlers.set(event, h); return s; },
      emit(_name: string, env: { type: string; payload: Record<string, unknown> }) { s.emitted.push(env); },
      removeAllListeners() { s.handlers.clear(); },
      disconnect() { s.disconnected = true; s.connected = false; },
      connect() { s.connects += 1; return s; },
      io: { removeAllListeners() {} },
    };
    sockets.push(s);
    return s;
  },
}));
vi.mock('../services/config', async (original) => ({
  ...(await original<typeof import('../services/config')>()),
  apiBase: 'http://127.0.0.1:4000',
}));
vi.mock('../services/host', () => ({ osLabel: async () => 'Windows 11 24H2 (26100)' }));
vi.mock('../services/connection_monitor', () => ({ connectionMonitor: { reportNetworkFailure: () => monitor.failures++ } }));
vi.mock('./agent', () => ({
  listPrinters: async () => {
    if (agent.listFails) throw new Error('x');
    return agent.printers;
  },
  flushPrintReports: async () => {
    agent.flushes += 1;
  },
  enterPairing: (token: string) => agent.pairings.push(token),
  handlePrintDispatch: async (job: unknown) => {
    agent.dispatched.push(job);
    return agent.dispatchResult;
  },
}));

import { closeDeviceChannel, openDeviceChannel, reconnectDelayMs, sendChannelMessage } from './device_channel';
import { channelIsUp } from './channel_state';

const flush = () => new Promise((r) => setTimeout(r, 0));
const connect = async (s: FakeSocket) => {
  s.connected = true;
  s.fire('connect');
  await flush();
};

beforeEach(() => {
  sockets.length = 0;
  Object.assign(agent, { printers: [], listFails: false, dispatchResult: true, dispatched: [], flushes: 0, pairings: [] });
  monitor.failures = 0;
});
afterEach(() => {
  closeDeviceChannel();
  vi.useRealTimers();
});

describe('openDeviceChannel', () => {
  it('connects by websocket only with the token and the reconnection schedule', () => {
    openDeviceChannel('tok-1');
    expect(sockets[0].url).toBe('http://127.0.0.1:4000/ws/shop');
    expect(sockets[0].opts).toMatchObject({
      transports: ['websocket'], query: { device_token: 'tok-1' }, reconnection: true, reconnectionDelay: 1000,
      reconnectionDelayMax: 15000, randomizationFactor: 0.5, reconnectionAttempts: Infinity, timeout: 20000, forceNew: true,
    });
  });

  it('says hello and syncs printers on every connect', async () => {
    agent.printers = [{ id: 'HP', name: 'HP', status: 'paused', isDefault: true, supportsColor: true, supportsDuplex: false, queueCount: 0 }];
    const onPrintStatus = vi.fn();
    openDeviceChannel('tok', { onPrintStatus });
    const s = sockets[0];
    await connect(s);
    await flush();
    expect(onPrintStatus).toHaveBeenCalledWith('متصل بخادم الطباعة', 'connected');
    expect(agent.flushes).toBe(1);
    expect(s.emitted.map((e) => e.type).sort()).toEqual(['device.hello', 'printer.sync']);
    expect(s.emitted.find((e) => e.type === 'device.hello')!.payload).toEqual({ app_version: '0.2.11', os_version: 'Windows 11 24H2 (26100)' });
    expect(s.emitted.find((e) => e.type === 'printer.sync')!.payload.printers).toEqual([
      { os_name: 'HP', display_name: 'HP', status: 'online', capabilities: { supports_color: true, supports_duplex: false, paper_sizes: ['A4', 'A3', 'A5'] } },
    ]);
    s.connected = false;
    s.fire('disconnect');
    expect(onPrintStatus).toHaveBeenLastCalledWith('انقطع الاتصال بخادم الطباعة', 'disconnected');
    agent.listFails = true;
    await connect(s);
    await flush();
    expect(s.emitted.map((e) => e.type)).toEqual(expect.arrayContaining(['device.hello']));
    expect(s.emitted.filter((e) => e.type === 'printer.sync')).toHaveLength(1);
    expect(s.emitted.filter((e) => e.type === 'device.hello')).toHaveLength(2);
  });

  it('beats every 30 s, dropping beats while disconnected', () => {
    vi.useFakeTimers();
    openDeviceChannel('tok');
    const s = sockets[0];
    vi.advanceTimersByTime(30_000);
    expect(s.emitted).toEqual([]);
    s.connected = true;
    vi.advanceTimersByTime(60_000);
    expect(s.emitted.map((e) => e.type)).toEqual(['device.heartbeat', 'device.heartbeat']);
    expect(typeof s.emitted[0].payload.at).toBe('number');
  });

  it('hands dispatches to the agent and reports a printed job', async () => {
    const onPrintStatus = vi.fn();
    const onOrderCreated = vi.fn();
    openDeviceChannel('tok', { onPrintStatus, onOrderCreated });
    const s = sockets[0];
    s.fire('message', { type: 'print.dispatch', payload: { print_job_id: 1 } });
    await flush();
    expect(agent.dispatched).toEqual([{ print_job_id: 1 }]);
    expect(onPrintStatus.mock.calls.map((c) => c[0])).toEqual(['جاري طباعة طلب…', 'اكتملت مهمة طباعة']);
    agent.dispatchResult = false;
    s.fire('message', { type: 'print.dispatch' });
    s.fire('message', { type: 'print.dispatch', payload: { print_job_id: 1 } });
    s.fire('message', { payload: {} });
    s.fire('message', 'text');
    s.fire('message', { type: 'order.created' });
    await flush();
    expect(agent.dispatched).toHaveLength(2);
    expect(onPrintStatus.mock.calls.map((c) => c[0])).toEqual(['جاري طباعة طلب…', 'اكتملت مهمة طباعة', 'جاري طباعة طلب…', 'جاري طباعة طلب…']);
    expect(onOrderCreated).toHaveBeenCalledWith({});
  });

  it('reports connect errors to the monitor and replaces the connection on reopen', async () => {
    const close = openDeviceChannel('tok');
    sockets[0].fire('connect_error', new Error('refused'));
    await flush();
    expect(monitor.failures).toBe(1);
    openDeviceChannel('tok');
    expect(sockets[0].disconnected).toBe(true);
    close(); // an earlier opening's close leaves the newer connection alone
    expect(sockets[1].disconnected).toBe(false);
    sockets[1].connected = true;
    expect(sendChannelMessage('print.completed', { print_job_id: 1 })).toBe(true);
    closeDeviceChannel();
    expect(sockets[1].disconnected).toBe(true);
    expect(sendChannelMessage('print.completed', { print_job_id: 1 })).toBe(false);
  });

  it('connects again after a disconnection ordered by the server, on the first delay of the schedule', async () => {
    vi.useFakeTimers();
    const onPrintStatus = vi.fn();
    openDeviceChannel('tok', { onPrintStatus });
    const s = sockets[0];
    s.connected = true;
    s.fire('connect');
    expect(channelIsUp()).toBe(true);
    s.connected = false;
    s.fire('disconnect', 'io server disconnect');
    expect(channelIsUp()).toBe(false);
    expect(onPrintStatus).toHaveBeenLastCalledWith('انقطع الاتصال بخادم الطباعة', 'disconnected');
    vi.advanceTimersByTime(499);
    expect(s.connects).toBe(0);
    vi.advanceTimersByTime(1_001);
    expect(s.connects).toBe(1);
    s.connected = true;
    s.fire('connect');
    expect(channelIsUp()).toBe(true);
    // A loss of the transport is the client's own to retry; a refused
    // handshake (a revoked device) is final.
    s.connected = false;
    s.fire('disconnect', 'transport close');
    s.fire('connect_error', new Error('device revoked'));
    vi.advanceTimersByTime(60_000);
    expect(s.connects).toBe(1);
  });

  it('makes no attempt once the channel is closed (signed out) or reopened', () => {
    vi.useFakeTimers();
    openDeviceChannel('tok');
    sockets[0].fire('disconnect', 'io server disconnect');
    closeDeviceChannel();
    openDeviceChannel('tok');
    sockets[1].fire('disconnect', 'io server disconnect');
    openDeviceChannel('tok');
    vi.advanceTimersByTime(60_000);
    expect(sockets.map((s) => s.connects)).toEqual([0, 0, 0]);
    expect(channelIsUp()).toBe(false);
  });

  it.each([
    [0, 500],
    [0.5, 1000],
    [1, 1500],
  ])('the first delay with the random draw %d is %d ms', (draw, delay) => {
    expect(reconnectDelayMs(() => draw)).toBe(delay);
  });
});
