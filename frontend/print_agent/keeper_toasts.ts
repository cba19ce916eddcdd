import { PRINT_TEXTS, type ChannelStatusCode } from './texts';

export type Translate = (key: string, params?: Record<string, string | number>) => string;

export interface ToastItem {
  id?: string;
  title: string;
  detail?: string;
  tone?: 'success' | 'info' | 'warning' | 'danger';
  durationMs?: number;
  osNotify?: boolean;
}

export function withHash(label: string): string {
  return label.startsWith('#') ? label : `#${label}`;
}

function numberText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).trim();
}

export function orderCreatedToast(payload: Record<string, unknown>, t: Translate, now: number): ToastItem {
  const number = numberText(payload.order_number);
  const orderId = payload.order_id;
  return {
    id: `ws-order-${orderId === undefined || orderId === null ? now : String(orderId)}`,
    tone: 'success',
    title: number ? t('notification.new_order_title', { label: withHash(number) }) : t('notification.ws_new_order'),
    detail: t('notification.ws_new_order_detail'),
    durationMs: 5_000,
  };
}

// Connecting and disconnecting show nothing: the connection line tells.
export function statusToast(code: ChannelStatusCode, text: string, now: number): ToastItem | null {
  if (code === 'printing') {
    return { id: `print-busy-${now}`, tone: 'info', title: text, durationMs: 2_500, osNotify: false };
  }
  if (code === 'printed') {
    return { id: `print-done-${now}`, tone: 'success', title: text, durationMs: 3_500 };
  }
  return null;
}

// Failure texts of the agent that the dictionary holds in both languages:
// the report carries the Arabic one, the toast says it in the operator's.
const TRANSLATED_FAILURES = { [PRINT_TEXTS.badCopies]: 'notification.print_copies_invalid' } as Record<string, string>;

export function printFailedToast(text: string, t: Translate, now: number): ToastItem {
  const key = Object.prototype.hasOwnProperty.call(TRANSLATED_FAILURES, text) ? TRANSLATED_FAILURES[text] : null;
  return { id: `print-fail-${now}`, tone: 'danger', title: t('notification.print_failed'), detail: key ? t(key) : text, durationMs: 7_000 };
}
