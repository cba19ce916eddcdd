// The stand-in's whole memory. One plain record, rebuilt by resetState; every
// route reads and writes it directly.
import { createHash, randomBytes } from 'node:crypto';
import { defaultDevicePassword, seedExtraCustomers, seedOrders, seedPayments, seedPricing, seedStores } from './seed.js';

export function hashPassword(salt, password) {
  return createHash('sha256').update(`${salt}:${password}`).digest('hex');
}

export function createState() {
  const state = {};
  resetState(state);
  return state;
}

export function resetState(state) {
  const now = Date.now();
  const stores = new Map();
  for (const store of seedStores()) {
    const salt = randomBytes(8).toString('hex');
    stores.set(store.id, {
      record: store,
      passwordSalt: salt,
      passwordHash: store.has_device_password ? hashPassword(salt, defaultDevicePassword()) : null,
      failedPairings: 0,
    });
  }
  Object.assign(state, {
    stores,
    devices: new Map(), // id -> device
    tokens: new Map(), // token -> device id
    challenges: new Map(), // id -> pairing challenge
    orders: seedOrders(now),
    payments: seedPayments(now),
    pricing: seedPricing(),
    extraCustomers: seedExtraCustomers(now),
    jobs: new Map(), // print_job_id -> job
    counters: { order: 2000, job: 0, device: 0, challenge: 0 },
    document: { size: null, url: null, status: null, body: null, endless_sent: 0, endless_open: 0 },
    update: null, // set by outside/updates.js
  });
}

export function storeBySlug(state, slug) {
  for (const entry of state.stores.values()) if (entry.record.slug === slug) return entry;
  return null;
}

export function deviceByToken(state, token) {
  if (typeof token !== 'string' || !token) return null;
  const id = state.tokens.get(token);
  return id ? state.devices.get(id) ?? null : null;
}

export function findOrder(state, storeId, id) {
  return state.orders.find((o) => o.id === id && o.store_id === storeId) ?? null;
}

export function findPayment(state, id) {
  return state.payments.find((p) => p.id === id) ?? null;
}

export function newId(state, counter, prefix) {
  state.counters[counter] += 1;
  return `${prefix}${state.counters[counter]}`;
}

// Orders as the API shows them: internal fields dropped.
export function publicOrder(order) {
  const { store_id: _storeId, ...rest } = order;
  return rest;
}

export function publicDevice(device) {
  return {
    name: device.name,
    status: device.revoked ? 'revoked' : device.sockets.size ? 'connected' : 'disconnected',
    last_connected_at: device.last_connected_at,
    app_version: device.app_version,
    os_version: device.os_version,
  };
}
