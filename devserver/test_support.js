// Shared by the stand-in's own tests: a server on a free port, a paired
// device and a realtime client that collects what it is sent.
import { after, before, beforeEach } from 'node:test';
import { io } from 'socket.io-client';
import { startDevServer } from './controls/control.js';

export async function startWithDevice() {
  const dev = await startDevServer({ port: 0 });
  const { device_id: deviceId, device_token: token } = await dev.pair();
  return { dev, token, deviceId };
}

// One server for the enclosing suite, reset and paired afresh before each
// test; `ready` is given the server and the new device token each time.
export function withFreshDevice(ready) {
  let dev;
  before(async () => { ({ dev } = await startWithDevice()); });
  after(() => dev.close());
  beforeEach(async () => {
    await dev.reset();
    const { device_token: token } = await dev.pair();
    ready(dev, token);
  });
}

export function envelope(type, payload) {
  return { type, payload, timestamp: new Date().toISOString(), message_id: crypto.randomUUID() };
}

// Resolves once connected (or rejects with the connect error).
// With `keepTrying`, failed attempts do not reject: it waits for a success.
export function connectDevice(url, token, { keepTrying = false, ...options } = {}) {
  const socket = io(`${url}/ws/shop`, {
    transports: ['websocket'], query: { device_token: token }, reconnectionDelay: 50, reconnectionDelayMax: 100,
    forceNew: true, ...options,
  });
  const inbox = [];
  const waiters = [];
  socket.on('message', (message) => {
    inbox.push(message);
    for (const w of [...waiters]) if (w.match(message)) { waiters.splice(waiters.indexOf(w), 1); w.resolve(message); }
  });
  // The next message of `type` not yet handed out by an earlier call.
  const taken = new WeakSet();
  const take = (m) => (taken.add(m), m);
  socket.next = (type) => {
    const found = inbox.find((m) => m.type === type && !taken.has(m));
    if (found) return Promise.resolve(take(found));
    return new Promise((resolve) => waiters.push({ match: (m) => m.type === type && !taken.has(m), resolve: (m) => resolve(take(m)) }));
  };
  socket.inbox = inbox;
  socket.send = (type, payload) => socket.emit('message', envelope(type, payload));
  return new Promise((resolve, reject) => {
    // Once connected, a later failed reconnection (realtime down for longer
    // than the retry delay) must not close the socket: its client retries.
    const failed = (error) => {
      if (keepTrying) return;
      socket.close();
      reject(error);
    };
    socket.once('connect', () => {
      socket.off('connect_error', failed);
      resolve(socket);
    });
    socket.once('connect_error', failed);
  });
}

export function once(socket, event) {
  return new Promise((resolve) => socket.once(event, resolve));
}
