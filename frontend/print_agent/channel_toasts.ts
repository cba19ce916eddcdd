import { orderLabel } from '../services/display_texts';
import type { FailedJob } from './agent';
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

function failureDetail(text: string, t: Translate): string {
  const key = Object.prototype.hasOwnProperty.call(TRANSLATED_FAILURES, text) ? TRANSLATED_FAILURES[text] : null;
  return key ? t(key) : text;
}

// A failure found in the ledger (a job cut off at the printer when the
// program stopped) names its order, and has a card of its own: several of
// them come at once when the channel connects.
export function printFailedToast(text: string, t: Translate, now: number, job?: FailedJob): ToastItem {
  const detail = failureDetail(text, t);
  if (job) {
    const label = orderLabel({ id: job.order_id === null ? '' : String(job.order_id) });
    return {
      id: `print-fail-${job.key}`,
      tone: 'danger',
      title: label ? t('notification.print_failed_order', { label }) : t('notification.print_failed'),
      detail,
      durationMs: 7_000,
    };
  }
  return { id: `print-fail-${now}`, tone: 'danger', title: t('notification.print_failed'), detail, durationMs: 7_000 };
}

export function ledgerNoticeToast(t: Translate): ToastItem {
  return {
    id: 'print-ledger-memory-only',
    title: t('print_ledger.title'),
    detail: t('print_ledger.detail'),
    tone: 'warning',
    durationMs: 0,
    osNotify: false,
  };
}
