// The shop's own profile: /shop/me, store updates, device security, stats.
import { randomBytes } from 'node:crypto';
import { httpError, requireObject } from '../http_util.js';
import { baisaDisplay, isoMinutesAgo, muscatDay } from '../money.js';
import { hashPassword, publicDevice } from '../state.js';

const TEXT_FIELDS = ['phone', 'governorate', 'wilayat', 'area', 'address'];
const POLICIES = {
  pay_at_pickup_print_policy: ['require_approval', 'print_on_arrival', 'auto_print', 'hold_until_paid'],
  file_retention_policy: ['immediate', 'one_hour', 'twenty_four_hours', 'forty_eight_hours', 'three_days',
    'seven_days', 'thirty_days', 'until_collected'],
  paid_orders_priority: ['urgent', 'high', 'normal', 'low'],
};
const TIME = /^([01]\d|2[0-3]):[0-5]\d(:[0-5]\d)?$/;

export function me({ state, device }) {
  return { store: state.stores.get(device.storeId).record, device: publicDevice(device) };
}

function checkHours(value, problems) {
  if (!Array.isArray(value) || value.length !== 7) {
    problems.push('opening_hours must list the seven days');
    return;
  }
  const seen = new Set();
  for (const day of value) {
    if (!day || !Number.isInteger(day.day_of_week) || day.day_of_week < 0 || day.day_of_week > 6 || seen.has(day.day_of_week)) {
      problems.push('each opening_hours entry needs a distinct day_of_week from 0 to 6');
      return;
    }
    seen.add(day.day_of_week);
    if (!TIME.test(day.open_time ?? '') || !TIME.test(day.close_time ?? '')) problems.push(`day ${day.day_of_week}: times must be HH:MM`);
    if (typeof day.is_closed !== 'boolean') problems.push(`day ${day.day_of_week}: is_closed must be a boolean`);
  }
}

function checkCoordinate(key, value, limit, problems) {
  if (value !== null && (typeof value !== 'number' || !Number.isFinite(value) || Math.abs(value) > limit)) {
    problems.push(`${key} must be a number between -${limit} and ${limit}, or null`);
  }
}

export function validateStorePatch(patch) {
  const problems = [];
  for (const [key, value] of Object.entries(patch)) {
    if (key === 'name') {
      if (typeof value !== 'string' || !value.trim()) problems.push('name is required');
    } else if (TEXT_FIELDS.includes(key)) {
      if (value !== null && typeof value !== 'string') problems.push(`${key} must be a text or null`);
    } else if (key === 'order_number_prefix') {
      if (typeof value !== 'string' || !value.trim() || value.length > 8) problems.push('order_number_prefix must be 1 to 8 characters');
    } else if (key === 'latitude') checkCoordinate(key, value, 90, problems);
    else if (key === 'longitude') checkCoordinate(key, value, 180, problems);
    else if (key === 'is_active' || key === 'auto_print_paid_orders') {
      if (typeof value !== 'boolean') problems.push(`${key} must be a boolean`);
    } else if (POLICIES[key]) {
      if (!POLICIES[key].includes(value)) problems.push(`${key} must be one of ${POLICIES[key].join(', ')}`);
    } else if (key === 'opening_hours') checkHours(value, problems);
    else problems.push(`unknown field: ${key}`);
  }
  if (!Object.keys(patch).length) problems.push('nothing to update');
  return problems;
}

export function updateStore({ state, device, body }) {
  const patch = requireObject(body);
  const problems = validateStorePatch(patch);
  if (problems.length) throw httpError(422, problems);
  const store = state.stores.get(device.storeId).record;
  for (const [key, value] of Object.entries(patch)) {
    store[key] = key === 'opening_hours' ? [...value].sort((a, b) => a.day_of_week - b.day_of_week).map((d) => ({ ...d })) : value;
  }
  return store;
}

export function setDeviceSecurity({ state, device, body }) {
  const fields = requireObject(body);
  const { device_password: password, device_confirm_phone: phone, ...rest } = fields;
  const problems = Object.keys(rest).map((key) => `unknown field: ${key}`);
  if (typeof password !== 'string' || password.length < 6) problems.push('device_password must be at least 6 characters');
  if (!Object.hasOwn(fields, 'device_confirm_phone')) problems.push('device_confirm_phone is required');
  else if (phone !== null && typeof phone !== 'string') problems.push('device_confirm_phone must be a text or null');
  if (problems.length) throw httpError(422, problems);
  const entry = state.stores.get(device.storeId);
  entry.passwordSalt = randomBytes(8).toString('hex');
  entry.passwordHash = hashPassword(entry.passwordSalt, password);
  entry.failedPairings = 0;
  entry.record.has_device_password = true;
  entry.record.device_confirm_phone = phone?.trim() || null;
  return { ok: true };
}

export function stats({ state, device }) {
  const orders = state.orders.filter((o) => o.store_id === device.storeId && o.status !== 'cancelled');
  const today = muscatDay(new Date().toISOString());
  const yesterday = muscatDay(isoMinutesAgo(24 * 60));
  const weekAgo = Date.now() - 7 * 24 * 3_600_000;
  const amount = (o) => o.total_baisa ?? o.total ?? 0;
  const sum = (list) => list.reduce((total, o) => total + amount(o), 0);
  const onDay = (day) => orders.filter((o) => muscatDay(o.created_at) === day);
  const todays = onDay(today);
  const yesterdays = onDay(yesterday);
  const week = orders.filter((o) => Date.parse(o.created_at) >= weekAgo);
  const delta = yesterdays.length ? ((todays.length - yesterdays.length) / yesterdays.length) * 100 : 100;
  return {
    today_orders: todays.length,
    today_revenue_display: baisaDisplay(sum(todays)),
    orders_delta_percent: Math.round(delta * 10) / 10,
    printing_count: orders.filter((o) => ['printing', 'queued', 'preparing'].includes(o.status)).length,
    ready_count: orders.filter((o) => o.status === 'ready').length,
    week_orders: week.length,
    week_revenue_display: baisaDisplay(sum(week)),
    yesterday_revenue_display: baisaDisplay(sum(yesterdays)),
  };
}

export const shopRoutes = [
  { method: 'GET', path: '/api/v1/health', op: 'health', auth: false, handler: () => ({ status: 'ok', time: new Date().toISOString() }) },
  { method: 'GET', path: '/api/v1/shop/me', op: 'me', auth: true, handler: me },
  { method: 'PATCH', path: '/api/v1/shop/store', op: 'updateStore', auth: true, handler: updateStore },
  { method: 'PUT', path: '/api/v1/shop/store/device-security', op: 'setDeviceSecurity', auth: true, handler: setDeviceSecurity },
  { method: 'GET', path: '/api/v1/shop/stats', op: 'stats', auth: true, handler: stats },
];
