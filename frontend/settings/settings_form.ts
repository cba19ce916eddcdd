// The settings form as plain data: how it is filled from the store record,
// which of its three groups differ from the store, what is checked before a
// save and what is sent.
import { clipText } from '../services/record_readers';
import type { OpeningHoursDay, Store, StoreProfileUpdate } from '../services/record_types';
import { hoursDiffer, mergeOpeningHours } from './opening_hours';

export const PREFIX_MAX_LENGTH = 8;
export const DEFAULT_PREFIX = '#';
export const PASSWORD_MIN_LENGTH = 6;

export interface SettingsForm {
  name: string;
  phone: string;
  governorate: string;
  wilayat: string;
  area: string;
  address: string;
  prefix: string;
  latitude: string;
  longitude: string;
  visible: boolean;
  hours: OpeningHoursDay[];
  password: string;
  confirmPassword: string;
  otpPhone: string;
}

export interface Policies {
  autoPrint: boolean;
  pickupPolicy: string;
  retention: string;
  priority: string;
}

export const PAY_AT_PICKUP_POLICIES = ['require_approval', 'print_on_arrival', 'auto_print'] as const;
export const RETENTION_POLICIES = ['immediate', 'one_hour', 'twenty_four_hours', 'three_days', 'seven_days'] as const;
export const PAID_PRIORITIES = ['urgent', 'normal', 'low'] as const;

type StoreLike = Partial<Store> | Record<string, unknown> | null | undefined;

const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

/**
 * A stored coordinate as the form's text: the shortest decimal text of a
 * finite number (the reading layer has made numeric text a number already).
 */
export function coordinateText(value: unknown): string {
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

/**
 * The store holds the coordinate, but not in a form that could be read: the
 * reading layer keeps such a field, without a value. The form shows none, and
 * a save must not send that none over what is stored.
 */
const unreadable = (s: Record<string, unknown>, key: 'latitude' | 'longitude') =>
  Object.prototype.hasOwnProperty.call(s, key) && s[key] === undefined;

/** A coordinate text as the number to send, or null. */
export function coordinateValue(text: string): number | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  const n = Number(trimmed);
  return Number.isFinite(n) ? n : null;
}

/** The prefix as typed, kept to its first 8 characters. */
export function cutPrefix(text: string): string {
  const chars = Array.from(text);
  return chars.length > PREFIX_MAX_LENGTH ? chars.slice(0, PREFIX_MAX_LENGTH).join('') : text;
}

const prefixOrDefault = (text: string) => text.trim() || DEFAULT_PREFIX;

export function loadForm(store: StoreLike): SettingsForm {
  const s = (store ?? {}) as Record<string, unknown>;
  return {
    name: textOf(s.name),
    phone: textOf(s.phone),
    governorate: textOf(s.governorate),
    wilayat: textOf(s.wilayat),
    area: textOf(s.area),
    address: textOf(s.address),
    prefix: typeof s.order_number_prefix === 'string' ? s.order_number_prefix : DEFAULT_PREFIX,
    latitude: coordinateText(s.latitude),
    longitude: coordinateText(s.longitude),
    visible: typeof s.is_active === 'boolean' ? s.is_active : true,
    hours: mergeOpeningHours(s.opening_hours as OpeningHoursDay[] | null | undefined),
    password: '',
    confirmPassword: '',
    otpPhone: textOf(s.device_confirm_phone),
  };
}

/** The policies as the selects show them; a policy is sent only as the operator chooses it, so a stored one may be shown cut. */
export function loadPolicies(store: StoreLike): Policies {
  const s = (store ?? {}) as Record<string, unknown>;
  return {
    autoPrint: typeof s.auto_print_paid_orders === 'boolean' ? s.auto_print_paid_orders : true,
    pickupPolicy: clipText(textOf(s.pay_at_pickup_print_policy)) || 'require_approval',
    retention: clipText(textOf(s.file_retention_policy)) || 'twenty_four_hours',
    priority: clipText(textOf(s.paid_orders_priority)) || 'urgent',
  };
}

type StoreInfoValues = [string, string, string, string, string, string, string, string, string, boolean];

function currentStoreInfo(form: SettingsForm): StoreInfoValues {
  return [
    form.name.trim(), form.phone.trim(), form.governorate.trim(), form.wilayat.trim(), form.area.trim(),
    form.address.trim(), prefixOrDefault(form.prefix), form.latitude.trim(), form.longitude.trim(), form.visible,
  ];
}

function storeInfoBaseline(store: StoreLike): StoreInfoValues {
  const s = (store ?? {}) as Record<string, unknown>;
  const trimmed = (value: unknown) => textOf(value).trim();
  return [
    trimmed(s.name), trimmed(s.phone), trimmed(s.governorate), trimmed(s.wilayat), trimmed(s.area),
    trimmed(s.address), prefixOrDefault(textOf(s.order_number_prefix)), coordinateText(s.latitude),
    coordinateText(s.longitude), typeof s.is_active === 'boolean' ? s.is_active : true,
  ];
}

export interface ChangedGroups {
  storeInfo: boolean;
  security: boolean;
  hours: boolean;
}

export function changedGroups(form: SettingsForm, store: StoreLike): ChangedGroups {
  const baseline = storeInfoBaseline(store);
  const s = (store ?? {}) as Record<string, unknown>;
  return {
    storeInfo: currentStoreInfo(form).some((value, i) => value !== baseline[i]),
    security:
      form.password !== '' || form.confirmPassword !== '' || form.otpPhone.trim() !== textOf(s.device_confirm_phone).trim(),
    hours: hoursDiffer(form.hours, mergeOpeningHours(s.opening_hours as OpeningHoursDay[] | null | undefined)),
  };
}

export function changeCount(groups: ChangedGroups): number {
  return Number(groups.storeInfo) + Number(groups.security) + Number(groups.hours);
}

/** The dictionary key of the first failing check, or null. */
export function validateForm(form: SettingsForm, groups: ChangedGroups): string | null {
  if (groups.storeInfo && !form.name.trim()) return 'settings.name_required';
  if (groups.security) {
    if (Array.from(form.password).length < PASSWORD_MIN_LENGTH) return 'security.password_min_length';
    if (form.password !== form.confirmPassword) return 'security.password_mismatch';
  }
  return null;
}

const orNull = (text: string) => text.trim() || null;

/**
 * All ten store-information keys, changed or not; but a coordinate the store
 * holds unreadably and the operator left empty is left out, so that the
 * back end keeps it.
 */
export function storeInfoBody(form: SettingsForm, store: StoreLike): StoreProfileUpdate {
  const s = (store ?? {}) as Record<string, unknown>;
  const body: StoreProfileUpdate = {
    name: form.name.trim(),
    phone: orNull(form.phone),
    governorate: orNull(form.governorate),
    wilayat: orNull(form.wilayat),
    area: orNull(form.area),
    address: orNull(form.address),
    order_number_prefix: prefixOrDefault(form.prefix),
    latitude: coordinateValue(form.latitude),
    longitude: coordinateValue(form.longitude),
    is_active: form.visible,
  };
  for (const key of ['latitude', 'longitude'] as const) {
    if (body[key] === null && unreadable(s, key)) delete body[key];
  }
  return body;
}

export function securityBody(form: SettingsForm): { device_password: string; device_confirm_phone: string } {
  return { device_password: form.password, device_confirm_phone: form.otpPhone.trim() };
}

/** The load key of a form load: the token and the store's id. */
export function loadKey(token: string | null | undefined, storeId: unknown): string {
  return `${token ?? ''}:${storeId === null || storeId === undefined ? '' : String(storeId)}`;
}
