import type { Socket } from 'socket.io-client';
import { makeEnvelope } from './envelope';

// The one realtime connection of this window, shared by the channel that
// opens it and the print agent that reports through it.
let current: Socket | null = null;

export function currentSocket(): Socket | null {
  return current;
}

export function setCurrentSocket(socket: Socket | null): void {
  current = socket;
}

// Sends on the given connection only while it is still the current one and
// connected at this moment; there is no queue, what cannot go now is lost.
export function sendOn(socket: Socket | null, type: string, payload: object): boolean {
  if (!socket || socket !== current || !socket.connected) return false;
  socket.emit('message', makeEnvelope(type, payload));
  return true;
}

export function sendChannelMessage(type: string, payload: object): boolean {
  return sendOn(current, type, payload);
}
