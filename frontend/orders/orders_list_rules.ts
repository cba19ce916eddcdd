// The orders list's filter chips and sortable columns.
import type { Language } from '../i18n/language';
import { compareNumber, compareText, type SortDir } from '../ui';
import type { Order } from '../services/record_types';
import { orderNumberText, orderStatusLabel, paymentStatusLabel } from '../services/display_texts';

export type FilterId = 'all' | 'printing' | 'ready' | 'needs_review' | 'review_pending' | 'payment_pending';
export type ListSortKey = 'order' | 'customer' | 'status' | 'payment' | 'amount';

export interface FilterChip {
  id: FilterId;
  labelKey: string;
  // null: every order belongs
  statuses: readonly string[] | null;
}

export const FILTER_CHIPS: readonly FilterChip[] = [
  { id: 'all', labelKey: 'common.all', statuses: null },
  { id: 'printing', labelKey: 'dashboard.printing', statuses: ['printing', 'queued', 'preparing'] },
  { id: 'ready', labelKey: 'dashboard.ready', statuses: ['ready'] },
  { id: 'needs_review', labelKey: 'orders.needs_review', statuses: ['needs_review'] },
  { id: 'review_pending', labelKey: 'orders.review_pending', statuses: ['review_pending'] },
  { id: 'payment_pending', labelKey: 'orders.payment_pending', statuses: ['payment_pending'] },
];

export const LIST_DEFAULT_DIR: Record<ListSortKey, SortDir> = {
  order: 'asc', customer: 'asc', status: 'asc', payment: 'asc', amount: 'desc',
};

export function inFilter(order: Order, filter: FilterId): boolean {
  const chip = FILTER_CHIPS.find((c) => c.id === filter);
  return !chip || chip.statuses === null || chip.statuses.includes(order.status);
}

/** Whole baisa for sorting; an order without a total counts as 0. */
export function amountForSort(order: Pick<Order, 'total_baisa' | 'total'>): number {
  if (typeof order.total_baisa === 'number' && Number.isFinite(order.total_baisa)) return order.total_baisa;
  if (typeof order.total === 'number' && Number.isFinite(order.total)) return order.total;
  return 0;
}

function sortText(order: Order, key: ListSortKey, language: Language): string {
  switch (key) {
    case 'order': return orderNumberText(order);
    case 'customer': return order.customer_name ?? '';
    case 'status': return orderStatusLabel(order.status, language);
    default: return paymentStatusLabel(order.payment_status, language);
  }
}

// Array.prototype.sort is stable, so equal rows keep the back end's order.
export function listRows(orders: readonly Order[], filter: FilterId, key: ListSortKey, dir: SortDir, language: Language): Order[] {
  const rows = orders.filter((o) => inFilter(o, filter));
  if (key === 'amount') return rows.sort((a, b) => compareNumber(amountForSort(a), amountForSort(b), dir));
  const texts = new Map(rows.map((o) => [o, sortText(o, key, language)]));
  return rows.sort((a, b) => compareText(texts.get(a)!, texts.get(b)!, dir));
}
