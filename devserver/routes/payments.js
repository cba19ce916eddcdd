// Payments, the receipt-verification queue, its details and the three
// decisions (verify, reject, request a new receipt).
import { httpError, requireObject } from '../http_util.js';
import { baisaDisplay } from '../money.js';
import { TRANSFER } from '../seed.js';

export const REJECTION_REASONS = ['wrong_amount', 'wrong_recipient', 'payment_not_found', 'invalid_receipt',
  'duplicate_receipt', 'unreadable_receipt', 'incorrect_transaction', 'wrong_order', 'other'];
const WAITING = ['receipt_uploaded', 'under_review'];
const SETTLED = ['verified', 'completed'];

function mine(state, device) {
  return state.payments.filter((p) => p.store_id === device.storeId);
}

function receiptUrl(base, payment, index) {
  const attempt = payment.attempts[index];
  return `${base}/files/receipts/${encodeURIComponent(payment.id)}/${index}/${encodeURIComponent(attempt.filename ?? 'receipt')}`;
}

function listPayments({ state, device }) {
  return mine(state, device).map((p) => ({
    id: p.id, order_number: p.order_number, customer_name: p.customer_name, amount_display: baisaDisplay(p.amount_baisa),
    status: p.status, method: p.method, in_store_method: p.in_store_method, paid_at: p.paid_at, created_at: p.created_at,
  }));
}

function queue({ state, device }) {
  return mine(state, device).filter((p) => WAITING.includes(p.status) && p.attempts.length).map((p) => ({
    payment_id: p.id, order_number: p.order_number, customer_name: p.customer_name, customer_phone: p.customer_phone,
    method: p.method, receipt_uploaded_at: p.receipt_uploaded_at, amount_display: baisaDisplay(p.amount_baisa),
    payment_status: p.status,
  }));
}

function paymentOf({ state, device, params }) {
  const payment = state.payments.find((p) => p.id === params.id && p.store_id === device.storeId);
  if (!payment) throw httpError(404, 'الدفعة غير موجودة');
  return payment;
}

function detail(ctx) {
  const p = paymentOf(ctx);
  const last = p.attempts.length - 1;
  return {
    payment_id: p.id,
    amount_display: baisaDisplay(p.amount_baisa),
    payment_status: p.status,
    method: p.method,
    order: { number: p.order_number, customer_name: p.customer_name, customer_phone: p.customer_phone },
    transfer: { ...TRANSFER },
    active_receipt: last < 0 ? null : {
      file_url: receiptUrl(ctx.base, p, last),
      filename: p.attempts[last].filename,
      mime_type: p.attempts[last].mime_type,
      duplicates: p.attempts[last].duplicates ?? [],
    },
    history: p.attempts.map((a, i) => ({
      id: `${p.id}-attempt-${i + 1}`, attempt_number: i + 1, status: i === last ? p.status : a.status ?? 'rejected',
      file_url: receiptUrl(ctx.base, p, i),
    })),
  };
}

function settle(ctx, status, orderPaymentStatus) {
  const payment = paymentOf(ctx);
  if (SETTLED.includes(payment.status)) throw httpError(409, 'تم التحقق من هذا الدفع مسبقاً');
  if (!WAITING.includes(payment.status)) throw httpError(409, 'لا يوجد إيصال بانتظار المراجعة لهذه الدفعة');
  payment.status = status;
  if (payment.attempts.length) payment.attempts.at(-1).status = status;
  const order = ctx.state.orders.find((o) => o.id === payment.order_id);
  if (order) {
    order.payment_status = orderPaymentStatus;
    if (status === 'verified' && ['review_pending', 'payment_pending'].includes(order.status)) order.status = 'paid';
  }
  return { ok: true, payment_status: status };
}

function verify(ctx) {
  if (ctx.bodyText) throw httpError(422, ['verify takes no body']);
  const result = settle(ctx, 'verified', 'verified');
  paymentOf(ctx).paid_at = new Date().toISOString();
  return result;
}

function reject(ctx) {
  const { reason, note, ...rest } = requireObject(ctx.body);
  const problems = Object.keys(rest).map((key) => `unknown field: ${key}`);
  if (!REJECTION_REASONS.includes(reason)) problems.push(`reason must be one of ${REJECTION_REASONS.join(', ')}`);
  if (note !== undefined && (typeof note !== 'string' || !note.trim())) problems.push('note must be a non-blank text when given');
  if (problems.length) throw httpError(422, problems);
  const result = settle(ctx, 'rejected', 'rejected');
  paymentOf(ctx).rejection = { reason, note: note ?? null };
  return result;
}

function requestNewReceipt(ctx) {
  const body = requireObject(ctx.body ?? null);
  if (body.reason !== undefined && !REJECTION_REASONS.includes(body.reason)) throw httpError(422, ['unknown reason']);
  return settle(ctx, 'new_receipt_required', 'new_receipt_required');
}

export const paymentRoutes = [
  { method: 'GET', path: '/api/v1/shop/payments', op: 'payments', auth: true, handler: listPayments },
  { method: 'GET', path: '/api/v1/shop/payment-verification', op: 'paymentVerificationQueue', auth: true, handler: queue },
  { method: 'GET', path: '/api/v1/shop/payment-verification/:id', op: 'paymentVerificationDetail', auth: true, handler: detail },
  { method: 'POST', path: '/api/v1/shop/payment-verification/:id/verify', op: 'verifyPayment', auth: true, handler: verify },
  { method: 'POST', path: '/api/v1/shop/payment-verification/:id/reject', op: 'rejectPayment', auth: true, handler: reject },
  { method: 'POST', path: '/api/v1/shop/payment-verification/:id/request-new-receipt', op: 'requestNewReceipt', auth: true, handler: requestNewReceipt },
];
