import { withHash } from '../services/display_texts';
import type { Order } from '../services/record_types';

export interface Announcement {
  id: string;
  label: string;
  customer: string | null;
}

export function watcherLabel(order: Pick<Order, 'order_number' | 'id'>): string {
  const number = typeof order.order_number === 'string' && order.order_number !== '' ? order.order_number : String(order.id ?? '').slice(0, 8);
  return withHash(number);
}

// One poll's answer against the ids seen so far. The first answer only
// seeds; ids that left the list are forgotten, so a returning order is new.
export function applyPoll(known: Set<string> | null, answer: unknown): { known: Set<string> | null; announce: Announcement[] } {
  if (!Array.isArray(answer)) return { known, announce: [] };
  const orders = answer.filter((o): o is Order => typeof o === 'object' && o !== null);
  const current = new Set(orders.map((o) => String(o.id)));
  if (known === null) return { known: current, announce: [] };
  const seen = new Set(known);
  const announce: Announcement[] = [];
  for (const o of orders) {
    const id = String(o.id);
    if (seen.has(id)) continue;
    seen.add(id);
    announce.push({ id, label: watcherLabel(o), customer: o.customer_name ? o.customer_name : null });
  }
  return { known: current, announce };
}
