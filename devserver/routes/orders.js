// Active orders and the order actions: dispatch, retry, ready, collected, pay.
import { httpError } from '../http_util.js';
import { baisaDisplay, isPaidStatus } from '../money.js';
import { dispatchOrder, TERMINAL_STATUSES } from '../print_jobs.js';
import { findOrder, publicOrder } from '../state.js';

const IN_STORE_METHODS = ['cash', 'card_pos', 'card', 'bank_muscat'];

export function itemFileUrl(base, order, index, item) {
  return `${base}/files/orders/${encodeURIComponent(order.id)}/${index}/${encodeURIComponent(item.filename ?? 'file')}`;
}

// The order as the API shows it: internal fields dropped, file addresses
// filled in (an item may carry an explicit `file_url`, null included).
export function presentOrder(base, order) {
  const shown = publicOrder(order);
  delete shown.printer_os_name;
  shown.items = order.items == null ? order.items
    : order.items.map((item, i) => ('file_url' in item ? { ...item } : { ...item, file_url: itemFileUrl(base, order, i, item) }));
  return shown;
}

function listOrders({ state, device, query, base }) {
  const status = query.get('status');
  const mine = state.orders.filter((o) => o.store_id === device.storeId);
  let list;
  if (status === 'active') list = mine.filter((o) => !TERMINAL_STATUSES.includes(o.status));
  else if (status === 'all' || status === null) list = mine;
  else list = mine.filter((o) => o.status === status);
  return [...list].sort((a, b) => Date.parse(b.created_at) - Date.parse(a.created_at)).map((o) => presentOrder(base, o));
}

function orderOf({ state, device, params }) {
  const order = findOrder(state, device.storeId, params.id);
  if (!order) throw httpError(404, 'الطلب غير موجود');
  return order;
}

function refuseTerminal(order) {
  if (TERMINAL_STATUSES.includes(order.status)) throw httpError(409, 'لا يمكن تنفيذ هذا الإجراء على طلب مغلق');
}

function printAction(kind) {
  return (ctx) => {
    const order = orderOf(ctx);
    refuseTerminal(order);
    if (!order.items?.length) throw httpError(409, 'لا توجد ملفات للطباعة في هذا الطلب');
    const result = dispatchOrder(ctx.state, ctx.base, ctx.realtime, order, kind, ctx.device.id);
    return { ok: true, status: order.status, print_jobs: result.jobs };
  };
}

function markReady(ctx) {
  const order = orderOf(ctx);
  refuseTerminal(order);
  order.status = 'ready';
  return { ok: true, status: order.status };
}

function markCollected(ctx) {
  const order = orderOf(ctx);
  if (order.status !== 'ready') throw httpError(409, 'الطلب غير جاهز للتسليم بعد');
  if (!isPaidStatus(order.payment_status)) throw httpError(409, 'لا يمكن تسليم طلب غير مدفوع. سجّل الدفع أولاً.');
  order.status = 'collected';
  return { ok: true, status: order.status };
}

function payInStore(ctx) {
  const order = orderOf(ctx);
  const method = ctx.body?.method;
  if (!IN_STORE_METHODS.includes(method)) throw httpError(422, [`method must be one of ${IN_STORE_METHODS.join(', ')}`]);
  refuseTerminal(order);
  if (isPaidStatus(order.payment_status)) throw httpError(409, 'تم دفع هذا الطلب مسبقاً');
  order.payment_status = 'paid';
  const now = new Date().toISOString();
  const payment = ctx.state.payments.find((p) => p.order_id === order.id);
  const amount = order.total_baisa ?? order.total ?? 0;
  if (payment) Object.assign(payment, { status: 'paid', in_store_method: method, paid_at: now });
  else {
    ctx.state.payments.unshift({
      id: `pay-${order.id}`, store_id: order.store_id, order_id: order.id, order_number: order.order_number, customer_name: order.customer_name,
      customer_phone: order.customer_phone, amount_baisa: amount, status: 'paid', method: order.payment_method ?? 'pay_at_pickup',
      in_store_method: method, paid_at: now, created_at: now, receipt_uploaded_at: null, attempts: [],
    });
  }
  return { ok: true, payment_status: order.payment_status, amount_display: baisaDisplay(amount) };
}

export const orderRoutes = [
  { method: 'GET', path: '/api/v1/shop/orders', op: 'orders', auth: true, handler: listOrders },
  { method: 'POST', path: '/api/v1/shop/orders/:id/dispatch', op: 'dispatch', auth: true, handler: printAction('dispatch') },
  { method: 'POST', path: '/api/v1/shop/orders/:id/retry', op: 'retry', auth: true, handler: printAction('retry') },
  { method: 'POST', path: '/api/v1/shop/orders/:id/ready', op: 'markReady', auth: true, handler: markReady },
  { method: 'POST', path: '/api/v1/shop/orders/:id/collected', op: 'markCollected', auth: true, handler: markCollected },
  { method: 'POST', path: '/api/v1/shop/orders/:id/pay', op: 'payInStore', auth: true, handler: payInStore },
];
