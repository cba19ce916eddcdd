// The dashboard's live-orders table: its sortable columns and the texts they sort by.
import type { Language, Translate } from '../i18n/language';
import type { Order } from '../services/record_types';
import { orderLabel, orderStatusLabel } from '../services/display_texts';
import { compareNumber, compareText, type SortDir } from '../ui';

export type SortKey = 'order' | 'customer' | 'phone' | 'service' | 'status' | 'time';

export function serviceLabel(order: Order, t: Translate): string {
  const items = Array.isArray(order.items) ? order.items : [];
  return t(items.some((i) => i?.color_mode === 'color') ? 'dashboard.service_color' : 'dashboard.service_document');
}

export const DEFAULT_DIR: Record<SortKey, SortDir> = {
  order: 'asc', customer: 'asc', phone: 'asc', service: 'asc', status: 'asc', time: 'desc',
};

function timeOf(order: Order): number {
  const ms = Date.parse(order.created_at);
  return Number.isFinite(ms) ? ms : 0;
}

// Array.prototype.sort is stable, so equal rows keep the back end's order.
export function sortOrders(orders: Order[], key: SortKey, dir: SortDir, t: Translate, language: Language): Order[] {
  const text = (o: Order): string => {
    switch (key) {
      case 'order': return orderLabel(o);
      case 'customer': return o.customer_name ?? '';
      case 'phone': return o.customer_phone ?? '';
      case 'service': return serviceLabel(o, t);
      default: return orderStatusLabel(o.status, language);
    }
  };
  const copy = orders.slice();
  if (key === 'time') return copy.sort((a, b) => compareNumber(timeOf(a), timeOf(b), dir));
  return copy.sort((a, b) => compareText(text(a), text(b), dir));
}
