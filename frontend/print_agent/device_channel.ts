import { io, type Socket } from 'socket.io-client';
import { apiBase } from '../services/config';
import { connectionMonitor } from '../services/connection_monitor';
import { osLabel } from '../services/host';
import { readPayload } from '../services/record_readers';
import { enterPairing, flushPrintReports, handlePrintDispatch, listPrinters, type FailedJob } from './agent';
import { currentSocket, sendChannelMessage, sendOn, setCurrentSocket } from './channel_socket';
import { setChannelUp } from './channel_state';
import { syncEntry, type PrintJob } from './job_rules';
import { CHANNEL_STATUS, type ChannelStatusCode } from './texts';

export { sendChannelMessage } from './channel_socket';

export interface ChannelCallbacks {
  /** The status text with its code; the owner picks the toast by the code. */
  onPrintStatus?: (text: string, code: ChannelStatusCode) => void;
  onOrderCreated?: (payload: Record<string, unknown>) => void;
  /** A failed job's text; with the job when the failure was found in the ledger. */
  onPrintFailed?: (text: string, job?: FailedJob) => void;
}

export const HEARTBEAT_MS = 30_000;

export const SOCKET_OPTIONS = {
  transports: ['websocket'],
  reconnection: true,
  reconnectionDelay: 1_000,
  reconnectionDelayMax: 15_000,
  randomizationFactor: 0.5,
  reconnectionAttempts: Infinity,
  timeout: 20_000,
  autoConnect: true,
  // every opening is a fresh connection with its own manager
  forceNew: true,
  multiplex: false,
} as const;

// A disconnection ordered by the server (re-authentication, operations) ends
// the client's own reconnecting. The device is still paired: a revoked one is
// refused at the next handshake, which is final, and signing out closes the
// channel before anything else. So it connects again after the schedule's
// first delay; a failure from there on follows the client's own back-off.
const SERVER_DISCONNECT = 'io server disconnect';
let reconnectTimer: ReturnType<typeof setTimeout> | null = null;

export function reconnectDelayMs(random: () => number = Math.random): number {
  const base = SOCKET_OPTIONS.reconnectionDelay;
  const spread = base * SOCKET_OPTIONS.randomizationFactor * (2 * random() - 1);
  return Math.min(base + spread, SOCKET_OPTIONS.reconnectionDelayMax);
}

function stopReconnecting(): void {
  if (reconnectTimer !== null) clearTimeout(reconnectTimer);
  reconnectTimer = null;
}

function reconnectLater(socket: Socket): void {
  stopReconnecting();
  reconnectTimer = setTimeout(() => {
    reconnectTimer = null;
    if (currentSocket() === socket && !socket.connected) socket.connect();
  }, reconnectDelayMs());
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function safely(fn: (() => void) | undefined): void {
  try {
    fn?.();
  } catch {
    // an owner's callback never breaks the channel's own handling
  }
}

export function closeDeviceChannel(): void {
  stopReconnecting();
  setChannelUp(false);
  const socket = currentSocket();
  if (!socket) return;
  setCurrentSocket(null);
  socket.removeAllListeners();
  socket.disconnect();
}

async function syncOn(socket: Socket): Promise<void> {
  try {
    const printers = await listPrinters();
    sendOn(socket, 'printer.sync', { printers: printers.map(syncEntry) });
  } catch {
    // a failed listing sends nothing; the next connect tries again
  }
}

export function syncPrinters(): Promise<void> {
  return (async () => {
    try {
      const printers = await listPrinters();
      sendChannelMessage('printer.sync', { printers: printers.map(syncEntry) });
    } catch {
      // swallowed: the list goes out at the next connect
    }
  })();
}

function attach(socket: Socket, callbacks: ChannelCallbacks): void {
  const status = (code: ChannelStatusCode) => safely(() => callbacks.onPrintStatus?.(CHANNEL_STATUS[code], code));
  socket.on('connect', () => {
    setChannelUp(true);
    status('connected');
    // outcomes of jobs that ended while the channel was down
    void flushPrintReports(callbacks);
    void osLabel()
      .then((label) => sendOn(socket, 'device.hello', { app_version: __APP_VERSION__, os_version: label }))
      .catch(() => undefined);
    void syncOn(socket);
  });
  socket.on('connect_error', () => {
    queueMicrotask(() => {
      try {
        connectionMonitor.reportNetworkFailure();
      } catch {
        // the monitor's trouble is not the channel's
      }
    });
  });
  socket.on('disconnect', (reason: string) => {
    setChannelUp(false);
    status('disconnected');
    if (reason === SERVER_DISCONNECT) reconnectLater(socket);
  });
  socket.on('message', (msg: unknown) => {
    if (!isObject(msg) || typeof msg.type !== 'string') return;
    if (msg.type === 'order.created') {
      const payload = isObject(msg.payload) ? readPayload(msg.payload) : {};
      safely(() => callbacks.onOrderCreated?.(payload));
    } else if (msg.type === 'print.dispatch') {
      status('printing');
      if (!isObject(msg.payload)) return;
      void handlePrintDispatch(msg.payload as PrintJob, callbacks).then((printed) => {
        if (printed) status('printed');
      });
    }
  });
}

export function openDeviceChannel(token: string, callbacks: ChannelCallbacks = {}): () => void {
  closeDeviceChannel();
  // jobs and reports from now on belong to this token's pairing
  enterPairing(token);
  const socket = io(`${apiBase}/ws/shop`, { ...SOCKET_OPTIONS, transports: ['websocket'], query: { device_token: token } });
  setCurrentSocket(socket);
  attach(socket, callbacks);
  const heartbeat = setInterval(() => sendOn(socket, 'device.heartbeat', { at: Date.now() }), HEARTBEAT_MS);
  return () => {
    clearInterval(heartbeat);
    // only this opening's connection; a later opening owns its own
    if (currentSocket() === socket) closeDeviceChannel();
  };
}
