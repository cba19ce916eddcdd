// Customers, aggregated from the shop's orders the way the platform does it.
import { baisaDisplay } from '../money.js';

function customers({ state, device }) {
  const byPhone = new Map();
  for (const order of state.orders) {
    if (order.store_id !== device.storeId || !order.customer_phone || order.status === 'cancelled') continue;
    const entry = byPhone.get(order.customer_phone) ?? { name: order.customer_name ?? '—', phone: order.customer_phone,
      order_count: 0, total_baisa: 0, last_order_at: order.created_at };
    entry.order_count += 1;
    entry.total_baisa += order.total_baisa ?? order.total ?? 0;
    if (order.created_at > entry.last_order_at) entry.last_order_at = order.created_at;
    byPhone.set(order.customer_phone, entry);
  }
  const list = [...byPhone.values()].map((c) => ({ ...c, total_display: baisaDisplay(c.total_baisa) }));
  for (const extra of state.extraCustomers) if (!byPhone.has(extra.phone)) list.push({ ...extra });
  return list.sort((a, b) => (a.last_order_at < b.last_order_at ? 1 : -1));
}

export const customerRoutes = [
  { method: 'GET', path: '/api/v1/shop/customers', op: 'customers', auth: true, handler: customers },
];
