// What the pickup desk lists for a query, and which button a row offers.
import type { Order } from '../services/record_types';
import { isPaid } from '../services/display_texts';

export const READY_LIMIT = 30;

export type PickupAction = 'collect' | 'pay_collect' | null;

/** On this desk the display number comes first. */
export function pickupNumber(order: Pick<Order, 'display_number' | 'order_number' | 'id'>): string {
  return order.display_number || order.order_number || (order.id ?? '').slice(0, 8);
}

const lower = (text: string | null | undefined) => (typeof text === 'string' ? text.toLowerCase() : '');

function matches(order: Order, q: string): boolean {
  return lower(order.display_number || order.order_number).includes(q)
    || lower(order.customer_phone).includes(q)
    || lower(order.customer_name).includes(q)
    // the id is compared as stored
    || (typeof order.id === 'string' && order.id.includes(q));
}

/** A blank query lists the first ready orders; any other finds orders of every status. */
export function pickupResults(orders: readonly Order[], query: string): Order[] {
  const q = query.trim().toLowerCase();
  if (q === '') return orders.filter((o) => o.status === 'ready').slice(0, READY_LIMIT);
  return orders.filter((o) => matches(o, q));
}

/**
 * The one button of a row. `paidHere` holds orders this desk took payment
 * for: the back end has the payment even when the list still says unpaid,
 * so such an order is only handed over, never charged again.
 */
export function pickupAction(order: Order, paidHere: ReadonlySet<string>): PickupAction {
  const paid = isPaid(order.payment_status) || paidHere.has(order.id);
  if (!paid) return 'pay_collect';
  return order.status === 'ready' ? 'collect' : null;
}
