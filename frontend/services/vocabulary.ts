// Codes of the back end turned into words, badge tones, money and time texts.
import type { Language } from '../i18n/language';
import type { Order } from './records';

export type Tone = 'success' | 'info' | 'warning' | 'danger' | 'neutral';
type LabelTable = Record<string, [ar: string, en: string]>;

export const ORDER_STATUS: LabelTable = {
  draft: ['مسودة', 'Draft'],
  submitted: ['مُرسل', 'Submitted'],
  payment_pending: ['بانتظار الدفع', 'Payment Pending'],
  paid: ['مدفوع', 'Paid'],
  review_pending: ['بانتظار المراجعة', 'Review Pending'],
  queued: ['في الطابور', 'Queued'],
  preparing: ['قيد التجهيز', 'Preparing'],
  printing: ['قيد الطباعة', 'Printing'],
  awaiting_finishing: ['بانتظار التجهيز النهائي', 'Awaiting Finishing'],
  ready: ['جاهز للاستلام', 'Ready for Pickup'],
  collected: ['تم التسليم', 'Collected'],
  completed: ['مكتمل', 'Completed'],
  cancelled: ['ملغى', 'Cancelled'],
  failed: ['فشل', 'Failed'],
  needs_review: ['يحتاج مراجعة', 'Needs Review'],
};

const ORDER_STATUS_TONE: Record<string, Tone> = {
  draft: 'warning', submitted: 'info', payment_pending: 'warning', paid: 'success',
  review_pending: 'warning', queued: 'info', preparing: 'info', printing: 'info',
  awaiting_finishing: 'warning', ready: 'success', collected: 'success', completed: 'success',
  cancelled: 'danger', failed: 'danger', needs_review: 'warning',
};

export const PAYMENT_STATUS: LabelTable = {
  unpaid: ['غير مدفوع', 'Unpaid'],
  pending: ['قيد الانتظار', 'Pending'],
  processing: ['قيد المعالجة', 'Processing'],
  completed: ['مدفوع', 'Paid'],
  paid: ['مدفوع', 'Paid'],
  succeeded: ['مدفوع', 'Paid'],
  failed: ['فشل الدفع', 'Payment Failed'],
  cancelled: ['ملغى', 'Cancelled'],
  refunded: ['مسترد', 'Refunded'],
  awaiting_payment: ['بانتظار الدفع', 'Awaiting Payment'],
  receipt_uploaded: ['تم رفع الإيصال', 'Receipt Uploaded'],
  under_review: ['بانتظار المراجعة', 'Under Review'],
  verified: ['تم التحقق', 'Verified'],
  rejected: ['مرفوض', 'Rejected'],
  new_receipt_required: ['إيصال جديد مطلوب', 'New Receipt Required'],
};

const PAYMENT_STATUS_TONE: Record<string, Tone> = {
  unpaid: 'warning', pending: 'warning', processing: 'warning', completed: 'success',
  paid: 'success', succeeded: 'success', failed: 'danger', cancelled: 'danger',
  refunded: 'neutral', awaiting_payment: 'warning', receipt_uploaded: 'warning',
  under_review: 'warning', verified: 'success', rejected: 'danger', new_receipt_required: 'warning',
};

export const PAYMENT_METHOD: LabelTable = {
  pay_at_pickup: ['دفع عند الاستلام', 'Pay at Pickup'],
  online: ['دفع إلكتروني', 'Online Payment'],
  bank_transfer: ['تحويل بنكي / محفظة', 'Bank / Wallet Transfer'],
  cash: ['نقداً', 'Cash'],
  card_pos: ['بطاقة نقطة بيع', 'Card POS'],
  card: ['بطاقة', 'Card'],
  bank_muscat: ['بطاقة بنك مسقط', 'Bank Muscat Card'],
};

export const PRINTER_STATUS: LabelTable = {
  online: ['متصلة', 'Online'],
  offline: ['غير متصلة', 'Offline'],
  error: ['خطأ', 'Error'],
  busy: ['مشغولة', 'Busy'],
  paused: ['موقوفة', 'Paused'],
};

const PRINTER_STATUS_TONE: Record<string, Tone> = {
  online: 'success', offline: 'danger', error: 'danger', busy: 'warning', paused: 'warning',
};

export const COLOR_MODE: LabelTable = {
  bw: ['أبيض وأسود', 'Black & White'],
  color: ['ملون', 'Color'],
  grayscale: ['رمادي', 'Grayscale'],
};

export const SIDES: LabelTable = {
  single: ['وجه واحد', 'Single Sided'],
  simplex: ['وجه واحد', 'Single Sided'],
  duplex: ['وجهين', 'Double Sided'],
  duplex_long: ['وجهين (طويل)', 'Double Sided (Long Edge)'],
  duplex_short: ['وجهين (عرضي)', 'Double Sided (Short Edge)'],
};

export const DEVICE_STATUS: LabelTable = {
  connected: ['متصل', 'Connected'],
  disconnected: ['غير متصل', 'Disconnected'],
  revoked: ['ملغى', 'Revoked'],
};

export const PICKUP_POLICY: LabelTable = {
  require_approval: ['مراجعة قبل الطباعة', 'Review Before Printing'],
  auto_print: ['طباعة تلقائية فور الطلب', 'Auto Print on Order'],
  print_on_arrival: ['طباعة عند وصول العميل', 'Print on Customer Arrival'],
  hold_until_paid: ['إيقاف حتى الدفع', 'Hold Until Paid'],
};

export const RETENTION_POLICY: LabelTable = {
  immediate: ['فوري', 'Immediate'],
  one_hour: ['ساعة واحدة', '1 Hour'],
  twenty_four_hours: ['24 ساعة', '24 Hours'],
  three_days: ['3 أيام', '3 Days'],
  seven_days: ['7 أيام', '7 Days'],
  forty_eight_hours: ['48 ساعة', '48 Hours'],
  thirty_days: ['30 يوماً', '30 Days'],
  until_collected: ['حتى الاستلام', 'Until Collected'],
};

export const PAID_PRIORITY: LabelTable = {
  normal: ['عادي', 'Normal'],
  high: ['مرتفع', 'High'],
  urgent: ['عاجل', 'Urgent'],
  low: ['منخفض', 'Low'],
};

const WEEKDAYS: Array<[string, string]> = [
  ['السبت', 'Saturday'], ['الأحد', 'Sunday'], ['الإثنين', 'Monday'], ['الثلاثاء', 'Tuesday'],
  ['الأربعاء', 'Wednesday'], ['الخميس', 'Thursday'], ['الجمعة', 'Friday'],
];

const FINISHING_EN: Record<string, string> = {
  'تدبيس': 'Stapling',
  'تجليد': 'Binding',
  'تغليف حراري': 'Lamination',
  'تغليف': 'Lamination',
  'تثقيب': 'Hole punching',
  'ثقب': 'Hole punching',
  'قص': 'Cutting',
  'تغليف حلزوني': 'Spiral binding',
};

const own = <T>(table: Record<string, T>, key: string): T | undefined =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

const column = (language: Language | string | undefined) => (language === 'en' ? 1 : 0);

export function lookupLabel(table: LabelTable, code: string | null | undefined, language: Language = 'ar'): string {
  if (code === null || code === undefined || code === '') return '—';
  const text = String(code);
  const entry = own(table, text) ?? own(table, text.toLowerCase());
  return entry ? entry[column(language)] : text;
}

const labelOf = (table: LabelTable) => (code: string | null | undefined, language: Language = 'ar') =>
  lookupLabel(table, code, language);

export const orderStatusLabel = labelOf(ORDER_STATUS);
export const paymentStatusLabel = labelOf(PAYMENT_STATUS);
export const paymentMethodLabel = labelOf(PAYMENT_METHOD);
export const printerStatusLabel = labelOf(PRINTER_STATUS);
export const colorModeLabel = labelOf(COLOR_MODE);
export const sidesLabel = labelOf(SIDES);
export const deviceStatusLabel = labelOf(DEVICE_STATUS);
export const pickupPolicyLabel = labelOf(PICKUP_POLICY);
export const retentionLabel = labelOf(RETENTION_POLICY);
export const priorityLabel = labelOf(PAID_PRIORITY);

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
  return WEEKDAYS[day][column(language)];
}

/** Today as a `day_of_week` of the back end (0 = Saturday). */
export function todayDayOfWeek(now: Date = new Date()): number {
  return (now.getDay() + 1) % 7;
}

export function finishingName(name: string | null | undefined, language: Language = 'ar'): string {
  if (name === null || name === undefined || name === '') return '—';
  if (language !== 'en') return name;
  const trimmed = name.trim();
  return own(FINISHING_EN, trimmed) ?? trimmed;
}

export function finishingNames(finishing: string | string[] | null | undefined, language: Language = 'ar'): string {
  const list = Array.isArray(finishing) ? finishing : finishing ? [finishing] : [];
  return list.map((name) => finishingName(name, language)).join(language === 'en' ? ', ' : '، ');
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

function formatIn(
  time: string | number | Date | null | undefined,
  language: Language,
  options: Intl.DateTimeFormatOptions,
): string {
  const date = validDate(time);
  if (!date) return '—';
  try {
    return new Intl.DateTimeFormat(localeOf(language), { timeZone: MUSCAT_TIME_ZONE, ...options }).format(date);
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
  const parts = new Intl.DateTimeFormat('en-CA', {
    timeZone: MUSCAT_TIME_ZONE, year: 'numeric', month: '2-digit', day: '2-digit',
  }).format(date);
  return parts;
}

export function isTodayInMuscat(time: string | number | Date | null | undefined, now: Date = new Date()): boolean {
  const key = muscatDateKey(time);
  return key !== null && key === muscatDateKey(now);
}
