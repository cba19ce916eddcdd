// The window events of the front end: plain events without detail.

/** Raised by the realtime keeper after a new order, a finished or failed print and each reopening. */
export const ORDERS_CHANGED_EVENT = 'nadr:orders-changed';
/** Raised by the connection monitor when the back end answers again. */
export const CONNECTION_RESTORED_EVENT = 'nadr:connection-restored';
/** Raised by the connection monitor when it counts the back end as gone. */
export const CONNECTION_LOST_EVENT = 'nadr:connection-lost';
/** Raised by the token store when the device token can be kept in memory only. */
export const MEMORY_ONLY_EVENT = 'nadr:token-store-memory-only';

export function raiseWindowEvent(name: string): void {
  window.dispatchEvent(new CustomEvent(name));
}
/** Raised by the print agent when its record of printed jobs can be kept in memory only. */
export const LEDGER_MEMORY_ONLY_EVENT = 'nadr:print-ledger-memory-only';
