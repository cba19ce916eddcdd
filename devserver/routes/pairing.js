// Pairing in two steps: the shop's slug and device password give a challenge
// (its code goes to the shop's phone; a development back end also returns it
// as `dev_code`), and the challenge with its code gives a device token.
import { randomBytes, randomInt, timingSafeEqual } from 'node:crypto';
import { httpError, requireObject } from '../http_util.js';
import { hashPassword, newId, storeBySlug } from '../state.js';

const CHALLENGE_TTL_MS = 10 * 60_000;
const MAX_CODE_ATTEMPTS = 5;
const MAX_PASSWORD_FAILURES = 5;

function maskPhone(phone) {
  const digits = String(phone ?? '');
  if (digits.length < 6) return '••••';
  return `${digits.slice(0, 4)} •••• ${digits.slice(-2)}`;
}

function sameText(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && timingSafeEqual(x, y);
}

export function pairStart({ state, body }) {
  const { store_slug: slug, device_password: password, device_name: name } = requireObject(body);
  const problems = [];
  if (typeof slug !== 'string' || !slug.trim()) problems.push('store_slug is required');
  if (typeof password !== 'string' || password.trim().length < 6) problems.push('device_password must be at least 6 characters');
  if (name !== undefined && name !== null && typeof name !== 'string') problems.push('device_name must be a text');
  if (problems.length) throw httpError(422, problems);

  const entry = storeBySlug(state, slug.trim().toLowerCase());
  if (!entry) throw httpError(404, 'لم يتم العثور على مكتبة بهذا المعرّف');
  if (!entry.passwordHash) throw httpError(409, 'لم يتم تعيين كلمة مرور للجهاز لهذه المكتبة. عيّنها من الموقع أولاً.');
  if (entry.failedPairings >= MAX_PASSWORD_FAILURES) throw httpError(429, 'محاولات كثيرة. انتظر قليلاً ثم حاول مجدداً.');
  if (!sameText(hashPassword(entry.passwordSalt, password), entry.passwordHash)) {
    entry.failedPairings += 1;
    throw httpError(403, 'كلمة مرور الجهاز غير صحيحة');
  }
  entry.failedPairings = 0;

  const id = `${newId(state, 'challenge', 'ch_')}_${randomBytes(6).toString('hex')}`;
  const code = String(randomInt(0, 1_000_000)).padStart(6, '0');
  state.challenges.set(id, {
    id,
    storeId: entry.record.id,
    deviceName: (name ?? '').trim() || 'جهاز الكاونتر',
    code,
    attempts: 0,
    expiresAt: Date.now() + CHALLENGE_TTL_MS,
  });
  return { challenge_id: id, phone_hint: maskPhone(entry.record.device_confirm_phone ?? entry.record.phone), dev_code: code };
}

export function pairConfirm({ state, body }) {
  const { challenge_id: id, code } = requireObject(body);
  const problems = [];
  if (typeof id !== 'string' || !id) problems.push('challenge_id is required');
  if (typeof code !== 'string' || !/^\d{4,6}$/.test(code)) problems.push('code must be 4 to 6 digits');
  if (problems.length) throw httpError(422, problems);

  const challenge = state.challenges.get(id);
  if (!challenge) throw httpError(404, 'طلب الربط غير موجود. أعد طلب الرمز.');
  if (Date.now() > challenge.expiresAt) {
    state.challenges.delete(id);
    throw httpError(410, 'انتهت صلاحية رمز التأكيد. أعد طلب الرمز.');
  }
  if (!sameText(code, challenge.code)) {
    challenge.attempts += 1;
    if (challenge.attempts >= MAX_CODE_ATTEMPTS) {
      state.challenges.delete(id);
      throw httpError(429, 'محاولات كثيرة. أعد طلب الرمز.');
    }
    throw httpError(422, ['رمز التأكيد غير صحيح']);
  }
  state.challenges.delete(id);
  return { device_token: registerDevice(state, challenge.storeId, challenge.deviceName).token };
}

export function registerDevice(state, storeId, name) {
  const device = {
    id: newId(state, 'device', 'dev_'),
    storeId,
    name,
    token: randomBytes(24).toString('hex'),
    revoked: false,
    last_connected_at: null,
    app_version: null,
    os_version: null,
    printers: null,
    last_heartbeat_at: null,
    sockets: new Set(),
  };
  state.devices.set(device.id, device);
  state.tokens.set(device.token, device.id);
  return device;
}

export const pairingRoutes = [
  { method: 'POST', path: '/api/v1/devices/pair/start', op: 'pairStart', auth: false, handler: pairStart },
  { method: 'POST', path: '/api/v1/devices/pair/confirm', op: 'pairConfirm', auth: false, handler: pairConfirm },
];
