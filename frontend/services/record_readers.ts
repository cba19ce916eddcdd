// Records as they arrive from the back end and the print worker, read once
// before any screen sees them. A field of the wrong type counts as missing,
// so that one bad field leaves the rest of a screen standing. A text that is
// only shown is cut to a length no real record reaches, since laying out a
// text of tens of thousands of characters keeps the web view busy for
// minutes; what a screen can write back (the store's profile) and what is
// used as a key or an address is taken whole, and the screens bound what
// they show of it.
import type {
  Customer, Order, PairConfirmResult, PairStartResult, Payment, Pricing, ShopMe, Stats, VerificationDetail, VerificationItem,
} from './record_types';

export const TEXT_LIMIT = 500;
const ELLIPSIS = '…';

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;

/** The text, or its first characters and an ellipsis, `limit` code units at most; a surrogate pair is never split. */
export function clipText(text: string, limit: number = TEXT_LIMIT): string {
  if (text.length <= limit) return text;
  let end = limit - ELLIPSIS.length;
  if (isHighSurrogate(text.charCodeAt(end - 1))) end -= 1;
  return text.slice(0, end) + ELLIPSIS;
}

/** A text as a screen shows it, cut to the bound; the record it comes from keeps it whole. */
export function shownText<T extends string | null | undefined>(text: T): T {
  return (typeof text === 'string' ? clipText(text) : text) as T;
}

type Reader = (value: unknown) => unknown;
type Shape = Record<string, Reader>;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
// null is the back end's own "none"; anything else of the wrong type is read as absent
const missing = (v: unknown) => (v === null ? null : undefined);

/** A text that is laid out: cut to the bound. */
const text: Reader = (v) => (typeof v === 'string' ? clipText(v) : missing(v));
/** A text used as a key or an address (ids, tokens, file addresses): taken whole, never laid out as it is. */
const whole: Reader = (v) => (typeof v === 'string' ? v : missing(v));
const id: Reader = (v) => (typeof v === 'string' || (typeof v === 'number' && Number.isFinite(v)) ? v : missing(v));
const number: Reader = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : missing(v));
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;
/** A number, also as numeric text ("23.5880"): back ends with decimal columns send coordinates so. */
const decimal: Reader = (v) => {
  if (typeof v === 'string' && DECIMAL.test(v.trim())) return number(Number(v.trim()));
  return number(v);
};
const flag: Reader = (v) => (typeof v === 'boolean' ? v : missing(v));
const textOrTexts: Reader = (v) =>
  Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string').map((x) => clipText(x)) : text(v);

/** The fields of the shape that the value holds, each read by its reader; other fields are left out. */
function record(shape: Shape): Reader {
  return (v) => {
    if (!isObject(v)) return missing(v);
    const out: Record<string, unknown> = {};
    for (const [field, read] of Object.entries(shape)) {
      if (Object.prototype.hasOwnProperty.call(v, field)) out[field] = read(v[field]);
    }
    return out;
  };
}

/** A list's records; entries that are not records are dropped. */
function list(shape: Shape): Reader {
  const one = record(shape);
  return (v) => (Array.isArray(v) ? v.filter(isObject).map(one) : missing(v));
}

// The settings screen writes the store's fields back: every text of it is taken whole.
const hoursDay: Shape = { day_of_week: number, open_time: whole, close_time: whole, is_closed: flag };

const store: Shape = {
  id, name: whole, slug: whole, phone: whole, governorate: whole, wilayat: whole, area: whole, address: whole,
  latitude: decimal, longitude: decimal, order_number_prefix: whole, is_active: flag, opening_hours: list(hoursDay),
  device_confirm_phone: whole, has_device_password: flag, auto_print_paid_orders: flag,
  pay_at_pickup_print_policy: whole, file_retention_policy: whole, paid_orders_priority: whole,
  logo_url: whole, customer_shop_path: whole, customer_shop_url: whole,
};

const device: Shape = { name: text, status: text, last_connected_at: text, app_version: text, os_version: text };

const orderItem: Shape = {
  filename: text, file_url: whole, mime_type: text, page_count: number, copies: number, color_mode: text,
  paper_size: text, sides: text, orientation: text, page_range: text, finishing: textOrTexts,
};

// The customer's note is read whole: the order panel shows all of it in a box
// of its own that scrolls.
const order: Shape = {
  id: whole, order_number: text, display_number: text, status: text, payment_status: text, payment_method: text,
  customer_name: text, customer_phone: text, created_at: text, notes: whole, total_display: text,
  total_baisa: number, total: number, items: list(orderItem),
};

const stats: Shape = {
  today_orders: number, today_revenue_display: text, orders_delta_percent: number, printing_count: number,
  ready_count: number, week_orders: number, week_revenue_display: text, yesterday_revenue_display: text,
};

const payment: Shape = {
  id, order_number: text, customer_name: text, amount_display: text, status: text, method: text,
  in_store_method: text, paid_at: text, created_at: text,
};

const verificationItem: Shape = {
  payment_id: id, order_number: text, customer_name: text, customer_phone: text, method: text,
  receipt_uploaded_at: text, amount_display: text, payment_status: text,
};

const verificationDetail: Shape = {
  payment_id: id, amount_display: text, payment_status: text, method: text,
  order: record({ number: text, customer_name: text, customer_phone: text }),
  transfer: record({ beneficiary_name: text, bank_name: text, account_number: text, wallet_phone: text }),
  active_receipt: record({ file_url: whole, filename: text, mime_type: text, duplicates: list({ order_number: text }) }),
  history: list({ id, attempt_number: number, status: text, file_url: whole }),
};

const customer: Shape = {
  name: text, phone: text, order_count: number, total_display: text, total_baisa: number, last_order_at: text,
};

const pricing: Shape = {
  rules: list({ id, paper_size: text, color_mode: text, price_per_page: number, price_display: text, is_active: flag }),
  finishing: list({ id, name_ar: text, price_baisa: number, price_display: text, is_active: flag }),
};

const printer: Shape = {
  id: whole, name: text, status: text, isDefault: flag, supportsColor: flag, supportsDuplex: flag, queueCount: number,
};

const pairStart: Shape = { challenge_id: whole, phone_hint: text, dev_code: text };

/**
 * The store as the screens that only show it see it: its texts cut to the
 * bound. The logo's address stays whole; the shop's link is made from the
 * whole record.
 */
export function shownStore<T extends object>(store: T): T {
  const out: Record<string, unknown> = {};
  for (const [field, value] of Object.entries(store)) out[field] = typeof value === 'string' && field !== 'logo_url' ? clipText(value) : value;
  if (Array.isArray(out.opening_hours)) {
    out.opening_hours = out.opening_hours.map((day) => (isObject(day) ? shownStore(day) : day));
  }
  return out as T;
}

export const readShopMe = record({ store: record(store), device: record(device) }) as (v: unknown) => ShopMe;
export const readStats = record(stats) as (v: unknown) => Stats;
export const readOrders = list(order) as (v: unknown) => Order[] | null | undefined;
export const readPayments = list(payment) as (v: unknown) => Payment[] | null | undefined;
export const readVerificationQueue = list(verificationItem) as (v: unknown) => VerificationItem[] | null | undefined;
export const readVerificationDetail = record(verificationDetail) as (v: unknown) => VerificationDetail;
export const readCustomers = list(customer) as (v: unknown) => Customer[] | null | undefined;
export const readPricing = record(pricing) as (v: unknown) => Pricing;
/** The print worker's printers (`PrinterInfo` of the print agent). */
export const readPrinters = <T>(v: unknown) => list(printer)(v) as T[] | null | undefined;

/** The pairing answers; one that is not a record reads as one without fields. */
export const readPairStart = (v: unknown) => ((record(pairStart)(v) ?? {}) as PairStartResult);
export const readPairConfirm = (v: unknown) => ((record({ device_token: whole })(v) ?? {}) as PairConfirmResult);

/** A realtime message's payload: its texts cut, the rest as sent. */
export function readPayload(v: Record<string, unknown>): Record<string, unknown> {
  // without a prototype, a "__proto__" field of the message is a field like any other
  const out: Record<string, unknown> = Object.create(null);
  for (const [field, value] of Object.entries(v)) out[field] = typeof value === 'string' ? clipText(value) : value;
  return out;
}
