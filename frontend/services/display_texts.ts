// Codes of the back end turned into words, badge tones, money and time texts.
import { dictionaryText, type Language } from '../i18n/language';
import type { Order } from './record_types';

export type Tone = 'success' | 'info' | 'warning' | 'danger' | 'neutral';

const ORDER_STATUS_TONE: Record<string, Tone> = {
  draft: 'warning', submitted: 'info', payment_pending: 'warning', paid: 'success',
  review_pending: 'warning', queued: 'info', preparing: 'info', printing: 'info',
  awaiting_finishing: 'warning', ready: 'success', collected: 'success', completed: 'success',
  cancelled: 'danger', failed: 'danger', needs_review: 'warning',
};

const PAYMENT_STATUS_TONE: Record<string, Tone> = {
  unpaid: 'warning', pending: 'warning', processing: 'warning', completed: 'success',
  paid: 'success', succeeded: 'success', failed: 'danger', cancelled: 'danger',
  refunded: 'neutral', awaiting_payment: 'warning', receipt_uploaded: 'warning',
  under_review: 'warning', verified: 'success', rejected: 'danger', new_receipt_required: 'warning',
};

const PRINTER_STATUS_TONE: Record<string, Tone> = {
  online: 'success', offline: 'danger', error: 'danger', busy: 'warning', paused: 'warning',
};

const own = <T>(table: Record<string, T>, key: string): T | undefined =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

/** The word of a back-end code in the dictionaries ("order_status.ready"); an unknown code is shown as it is. */
export function lookupLabel(family: string, code: string | null | undefined, language: Language = 'ar'): string {
  if (code === null || code === undefined || code === '') return '—';
  const text = String(code);
  return dictionaryText(`${family}.${text}`, language) ?? dictionaryText(`${family}.${text.toLowerCase()}`, language) ?? text;
}

const labelOf = (family: string) => (code: string | null | undefined, language: Language = 'ar') =>
  lookupLabel(family, code, language);

export const orderStatusLabel = labelOf('order_status');
export const paymentStatusLabel = labelOf('payment_status');
export const paymentMethodLabel = labelOf('payment_method');
export const printerStatusLabel = labelOf('printer_status');
export const colorModeLabel = labelOf('color_mode');
export const sidesLabel = labelOf('sides');
export const deviceStatusLabel = labelOf('device_status');
export const pickupPolicyLabel = labelOf('pickup_policy');
export const retentionLabel = labelOf('retention');
export const priorityLabel = labelOf('paid_priority');

function toneOf(table: Record<string, Tone>, code: string | null | undefined): Tone {
  if (!code) return 'neutral';
  return own(table, code) ?? own(table, String(code).toLowerCase()) ?? 'neutral';
}

export const orderStatusTone = (code: string | null | undefined) => toneOf(ORDER_STATUS_TONE, code);
export const paymentStatusTone = (code: string | null | undefined) => toneOf(PAYMENT_STATUS_TONE, code);
export const printerStatusTone = (code: string | null | undefined) => toneOf(PRINTER_STATUS_TONE, code);

const PAID = new Set(['paid', 'completed', 'succeeded', 'verified']);
export function isPaid(status: string | null | undefined): boolean {
  return !!status && PAID.has(status);
}

export function weekdayName(day: number | null | undefined, language: Language = 'ar'): string {
  if (day === null || day === undefined || !Number.isInteger(day) || day < 0 || day > 6) return '—';
  return dictionaryText(`weekday.${day}`, language)!;
}

/** Today as a `day_of_week` of the back end (0 = Saturday). */
export function todayDayOfWeek(now: Date = new Date()): number {
  return (now.getDay() + 1) % 7;
}

export function finishingName(name: string | null | undefined, language: Language = 'ar'): string {
  if (name === null || name === undefined || name === '') return '—';
  if (language !== 'en') return name;
  const trimmed = name.trim();
  return dictionaryText(`finishing_name.${trimmed}`, 'en') ?? trimmed;
}

export function finishingNames(finishing: string | string[] | null | undefined, language: Language = 'ar'): string {
  const list = Array.isArray(finishing) ? finishing : finishing ? [finishing] : [];
  return list.map((name) => finishingName(name, language)).join(dictionaryText('list.separator', language));
}

export function localizeMoney(display: string | null | undefined, language: Language = 'ar'): string {
  if (display === null || display === undefined || display === '') return '—';
  return language === 'en' ? display.split('ر.ع').join('OMR') : display;
}

export function baisaText(baisa: number, currency: string): string {
  return `${(baisa / 1000).toFixed(3)} ${currency}`;
}

/** The back end's display text; an absent or empty one falls back to the baisa amount. */
export function orderTotalText(
  order: Pick<Order, 'total_display' | 'total_baisa' | 'total'>,
  currency: string,
  language: Language = 'ar',
): string {
  if (typeof order.total_display === 'string' && order.total_display.trim() !== '') {
    return localizeMoney(order.total_display, language);
  }
  const amount = typeof order.total_baisa === 'number' ? order.total_baisa : order.total;
  return typeof amount === 'number' && Number.isFinite(amount) ? baisaText(amount, currency) : '—';
}

/** An amount typed by the operator, previewed before it is saved. */
export function typedBaisaText(value: number, currency: string): string {
  return Number.isFinite(value) ? baisaText(value, currency) : '—';
}

function firstText(...values: Array<string | null | undefined>): string {
  for (const v of values) if (typeof v === 'string' && v !== '') return v;
  return '';
}

export function withHash(label: string): string {
  return label === '' || label.startsWith('#') ? label : `#${label}`;
}

/** "#1024": the order's number, else its display number, else the start of its id. */
export function orderLabel(order: Pick<Order, 'order_number' | 'display_number' | 'id'>): string {
  return withHash(firstText(order.order_number, order.display_number, (order.id ?? '').slice(0, 8)));
}

/** The same choice without the sign (orders list). */
export function orderNumberText(order: Pick<Order, 'order_number' | 'display_number' | 'id'>): string {
  return firstText(order.order_number, order.display_number, (order.id ?? '').slice(0, 8));
}

export const MUSCAT_TIME_ZONE = 'Asia/Muscat';

export function localeOf(language: Language): string {
  return language === 'en' ? 'en-OM' : 'ar-OM';
}

function validDate(time: string | number | Date | null | undefined): Date | null {
  if (time === null || time === undefined || time === '') return null;
  const date = time instanceof Date ? time : new Date(time);
  return Number.isFinite(date.getTime()) ? date : null;
}

// Making a formatter costs far more than using one (in the web view a
// millisecond or more, several times for each card of a list): one is made
// per locale and options, and kept.
const formatters = new Map<string, Intl.DateTimeFormat>();

/** A formatter of Muscat's time for `locale` with `options`, made once. */
export function muscatFormatter(locale: string, options: Intl.DateTimeFormatOptions = {}): Intl.DateTimeFormat {
  const key = `${locale}\n${JSON.stringify(options)}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, { timeZone: MUSCAT_TIME_ZONE, ...options });
    formatters.set(key, formatter);
  }
  return formatter;
}

function formatIn(
  time: string | number | Date | null | undefined,
  language: Language,
  options: Intl.DateTimeFormatOptions,
): string {
  const date = validDate(time);
  if (!date) return '—';
  try {
    return muscatFormatter(localeOf(language), options).format(date);
  } catch {
    return '—';
  }
}

/** Date and time in Muscat; an absent or unreadable time gives "—". */
export function dateTimeText(time: string | number | Date | null | undefined, language: Language = 'ar'): string {
  return formatIn(time, language, { dateStyle: 'short', timeStyle: 'short' });
}

export function dateText(time: string | number | Date | null | undefined, language: Language = 'ar'): string {
  return formatIn(time, language, { year: 'numeric', month: 'numeric', day: 'numeric' });
}

export function timeText(time: string | number | Date | null | undefined, language: Language = 'ar'): string {
  return formatIn(time, language, { hour: 'numeric', minute: '2-digit' });
}

/** The calendar date in Muscat as "YYYY-MM-DD", or none for an unreadable time. */
export function muscatDateKey(time: string | number | Date | null | undefined): string | null {
  const date = validDate(time);
  if (!date) return null;
  return muscatFormatter('en-CA', { year: 'numeric', month: '2-digit', day: '2-digit' }).format(date);
}

export function isTodayInMuscat(time: string | number | Date | null | undefined, now: Date = new Date()): boolean {
  const key = muscatDateKey(time);
  return key !== null && key === muscatDateKey(now);
}
