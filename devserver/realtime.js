// The realtime side: Socket.IO namespace "/ws/shop", websocket only, the
// device token in the handshake query. Every message is the event "message"
// carrying one envelope {type, payload, timestamp, message_id}.
import { randomUUID } from 'node:crypto';
import { Server } from 'socket.io';
import { record } from './controls/journal.js';
import { envelopeProblems, payloadProblems } from './controls/message_checks.js';
import { applyPrintReport, resendOpenJobs } from './print_jobs.js';
import { deviceByToken } from './state.js';

function envelope(type, payload) {
  return { type, payload, timestamp: new Date().toISOString(), message_id: randomUUID() };
}

export function createRealtime(httpServer, { state, journal, getBase, log }) {
  const rt = { down: false };
  const io = new Server(httpServer, {
    transports: ['websocket'],
    serveClient: false,
    // While "down", handshakes fail at the transport level, so clients keep
    // retrying on their schedule (a namespace refusal would be final).
    allowRequest: (_req, callback) => callback(rt.down ? 'realtime down' : null, !rt.down),
  });
  const nsp = io.of('/ws/shop');

  nsp.use((socket, next) => {
    const device = deviceByToken(state, socket.handshake.query.device_token);
    const refused = !device ? 'invalid device token' : device.revoked ? 'device revoked' : null;
    record(journal, 'connections', { event: refused ? 'refused' : 'handshake', device_id: device?.id ?? null, reason: refused,
      query: maskQuery(socket.handshake.query), auth: socket.handshake.auth, transport: socket.conn.transport.name });
    if (refused) return next(new Error(refused));
    socket.data.device = device;
    return next();
  });

  nsp.on('connection', (socket) => {
    const device = socket.data.device;
    device.sockets.add(socket);
    device.last_connected_at = new Date().toISOString();
    record(journal, 'connections', { event: 'connect', device_id: device.id, socket_id: socket.id });
    log?.(`realtime connect ${device.id}`);

    socket.on('message', (message, ...extra) => {
      const problems = envelopeProblems(message);
      if (!problems.includes('not an object')) problems.push(...payloadProblems(message.type, message.payload));
      if (extra.length) problems.push(`${extra.length} extra argument(s)`);
      const entry = record(journal, 'received', { device_id: device.id, event: 'message', type: message?.type ?? null,
        payload: message?.payload ?? null, envelope: message, problems });
      entry.outcome = handleMessage(state, device, message);
    });
    socket.onAny((event, ...args) => {
      if (event !== 'message') record(journal, 'received', { device_id: device.id, event, args, problems: ['not a "message" event'] });
    });
    socket.on('disconnect', (reason) => {
      device.sockets.delete(socket);
      record(journal, 'connections', { event: 'disconnect', device_id: device.id, socket_id: socket.id, reason });
      log?.(`realtime disconnect ${device.id} (${reason})`);
    });
    resendOpenJobs(state, getBase(), rt, device);
  });

  function emitTo(device, socket, type, payload) {
    const message = envelope(type, payload);
    socket.emit('message', message);
    record(journal, 'sent', { device_id: device.id, type, payload, envelope: message });
  }

  function latestSocket(device) {
    return [...device.sockets].at(-1) ?? null;
  }

  function connectedDevices(storeId) {
    return [...state.devices.values()].filter((d) => d.storeId === storeId && d.sockets.size && !d.revoked);
  }

  // Sends to the named device when it is connected, else to the shop's most
  // recently connected device; false when the shop has none.
  rt.deliver = (storeId, deviceId, type, payload) => {
    const preferred = state.devices.get(deviceId);
    const candidates = connectedDevices(storeId).sort((a, b) => (a.last_connected_at < b.last_connected_at ? 1 : -1));
    const device = preferred && preferred.storeId === storeId && preferred.sockets.size && !preferred.revoked
      ? preferred : candidates[0];
    if (!device) return false;
    emitTo(device, latestSocket(device), type, payload);
    return true;
  };

  rt.broadcast = (storeId, type, payload) => {
    const devices = connectedDevices(storeId);
    for (const device of devices) emitTo(device, latestSocket(device), type, payload);
    return devices.length;
  };

  // Raw message to one device (or every device of every shop) for tests.
  rt.emitRaw = (deviceId, event, args) => {
    let count = 0;
    for (const device of state.devices.values()) {
      if (deviceId && device.id !== deviceId) continue;
      for (const socket of device.sockets) {
        socket.emit(event, ...args);
        record(journal, 'sent', { device_id: device.id, event, args, raw: true });
        count += 1;
      }
    }
    return count;
  };

  // Network loss: transports close without a goodbye, so clients reconnect.
  rt.setDown = (down) => {
    rt.down = down;
    if (down) for (const socket of nsp.sockets.values()) socket.conn.close();
  };

  // A disconnection ordered by the server: Socket.IO leaves reconnecting to the client.
  rt.kick = (deviceId) => {
    for (const socket of nsp.sockets.values()) {
      if (!deviceId || socket.data.device.id === deviceId) socket.disconnect(true);
    }
  };

  rt.close = () => new Promise((resolve) => io.close(() => resolve()));
  rt.io = io;
  return rt;
}

function maskQuery(query) {
  const shown = { ...query };
  if ('device_token' in shown) shown.device_token = '[device token]';
  return shown;
}

function handleMessage(state, device, message) {
  const type = message?.type;
  const payload = message?.payload ?? {};
  switch (type) {
    case 'device.hello':
      device.app_version = payload.app_version ?? null;
      device.os_version = payload.os_version ?? null;
      return 'hello';
    case 'printer.sync':
      device.printers = Array.isArray(payload.printers) ? payload.printers : null;
      return 'printers';
    case 'device.heartbeat':
      device.last_heartbeat_at = new Date().toISOString();
      return 'heartbeat';
    case 'print.completed':
    case 'print.failed':
      return applyPrintReport(state, device, type, payload);
    default:
      return 'ignored';
  }
}
