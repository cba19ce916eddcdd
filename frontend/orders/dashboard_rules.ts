import type { Order } from '../services/record_types';

// Keeps the selection while the order is still listed, else the first order.
export function keepSelection(orders: Order[], selected: string | null): string | null {
  if (selected !== null && orders.some((o) => o.id === selected)) return selected;
  return orders.length > 0 ? orders[0].id : null;
}
