export interface RealtimeEnvelope {
  type: string;
  payload: object;
  timestamp: string;
  message_id: string;
}

// crypto.randomUUID needs a secure context, which the host's own scheme may
// not be; getRandomValues is available everywhere.
export function uuidV4(): string {
  const b = new Uint8Array(16);
  crypto.getRandomValues(b);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export function makeEnvelope(type: string, payload: object, now: Date = new Date()): RealtimeEnvelope {
  return { type, payload, timestamp: now.toISOString(), message_id: uuidV4() };
}
