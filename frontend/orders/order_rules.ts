import type { Language, Translate } from '../i18n/language';
import type { Order, OrderItem } from '../services/record_types';
import { isPaid, isTodayInMuscat, muscatFormatter } from '../services/display_texts';

export type OrderActionKind = 'handover' | 'ready' | 'retry' | 'print';

export interface OrderAction {
  kind: OrderActionKind;
  label: string;
  unpaid?: boolean;
}

const FINAL = new Set(['collected', 'completed', 'cancelled']);

export function primaryOrderAction(order: Order | null | undefined, t: Translate): OrderAction | null {
  if (!order) return null;
  const status = order.status;
  if (status === 'ready') {
    const unpaid = !isPaid(order.payment_status);
    return { kind: 'handover', unpaid, label: t(unpaid ? 'order_detail.pay_and_handover' : 'order_detail.handover') };
  }
  if (status === 'awaiting_finishing') return { kind: 'ready', label: t('order_detail.ready') };
  if (status === 'needs_review' || status === 'failed') return { kind: 'retry', label: t('order_detail.retry') };
  if (FINAL.has(status)) return null;
  // Printing or queued still offers print, so a second dispatch can be asked for.
  return { kind: 'print', label: t('order_detail.print') };
}

export interface ActionButtonLook {
  text: string;
  icon: 'printer' | 'checkCircle' | 'package';
  variant: 'primary' | 'secondary' | 'success';
  noPrinter: boolean;
}

// printerCount is null while the printers have not been listed yet; that
// counts as having printers.
export function actionButtonLook(action: OrderAction, printerCount: number | null, busy: boolean, t: Translate): ActionButtonLook {
  const printing = action.kind === 'print' || action.kind === 'retry';
  const noPrinter = printing && printerCount === 0;
  const text = busy
    ? '...'
    : noPrinter
      ? t('order_detail.no_printer')
      : printing
        ? `${t('order_detail.preview_then')} ${action.label}`
        : action.label;
  const icon = printing ? 'printer' : action.kind === 'ready' ? 'checkCircle' : 'package';
  const variant = noPrinter || action.kind === 'retry' ? 'secondary' : action.kind === 'handover' && !action.unpaid ? 'success' : 'primary';
  return { text, icon, variant, noPrinter };
}

export function orderItems(order: Order | null | undefined): OrderItem[] {
  return Array.isArray(order?.items) ? order!.items! : [];
}

// Print and retry open on the first file that can be fetched.
export function firstFileIndex(items: OrderItem[]): number {
  const i = items.findIndex((item) => !!item.file_url);
  return i < 0 ? 0 : i;
}

export function clampIndex(index: number, count: number): number {
  if (count <= 0) return 0;
  return Math.min(Math.max(0, index), count - 1);
}

export function duplexText(sides: string | null | undefined, t: Translate, sidesName: (s: string) => string): string {
  if (!sides) return t('order_detail.no');
  const yes = sides !== 'single' && sides !== 'simplex';
  return `${t(yes ? 'order_detail.yes' : 'order_detail.no')} (${sidesName(sides)})`;
}

export function showsPageRange(range: string | null | undefined): boolean {
  return !!range && range !== 'all';
}

export function formatOrderTime(createdAt: string | null | undefined, language: Language, t: Translate, now: Date = new Date()): string {
  const at = createdAt ? new Date(createdAt) : null;
  if (!at || !Number.isFinite(at.getTime())) return '—';
  // The panel writes English times with the 12-hour clock of "en-US".
  const locale = language === 'en' ? 'en-US' : 'ar-OM';
  const clock = muscatFormatter(locale, { hour: 'numeric', minute: '2-digit' }).format(at);
  if (isTodayInMuscat(at, now)) return `${t('order_detail.today')} ${clock}`;
  const date = muscatFormatter(locale).format(at);
  return `${date} ${clock}`;
}
