// Every REST operation of the back end as the front end uses it.
import { authedRequest, publicRequest } from './rest_call';
import {
  readCustomers, readOrders, readPairConfirm, readPairStart, readPayments, readPricing, readShopMe, readStats, readVerificationDetail,
  readVerificationQueue,
} from './record_readers';
import type { PairConfirmRequest, PairStartRequest, RejectionReason, StoreUpdate } from './record_types';

const json = (body: unknown) => JSON.stringify(body);
const get = (path: string, token: string) => authedRequest<unknown>(path, token, { method: 'GET' });
const post = (path: string, token: string, body?: unknown) =>
  authedRequest<unknown>(path, token, body === undefined ? { method: 'POST' } : { method: 'POST', body: json(body) });
const patch = (path: string, token: string, body: unknown) => authedRequest<unknown>(path, token, { method: 'PATCH', body: json(body) });
const done = async (call: Promise<unknown>) => {
  await call;
};

export const ApiClient = {
  pairStart: async (body: PairStartRequest) =>
    readPairStart(await publicRequest<unknown>('/devices/pair/start', { method: 'POST', body: json(body) })),
  pairConfirm: async (body: PairConfirmRequest) =>
    readPairConfirm(await publicRequest<unknown>('/devices/pair/confirm', { method: 'POST', body: json(body) })),

  me: async (token: string) => readShopMe(await get('/shop/me', token)),
  updateStore: (token: string, body: StoreUpdate) => done(patch('/shop/store', token, body)),
  setDeviceSecurity: (token: string, body: { device_password: string; device_confirm_phone: string }) =>
    done(authedRequest('/shop/store/device-security', token, { method: 'PUT', body: json(body) })),

  stats: async (token: string) => readStats(await get('/shop/stats', token)),
  /** The back end decides what "active" means; screens filter further. */
  orders: async (token: string) => readOrders(await get(`/shop/orders?status=${encodeURIComponent('active')}`, token)),
  payments: async (token: string) => readPayments(await get('/shop/payments', token)),

  paymentVerificationQueue: async (token: string) => readVerificationQueue(await get('/shop/payment-verification', token)),
  paymentVerificationDetail: async (token: string, paymentId: string | number) =>
    readVerificationDetail(await get(`/shop/payment-verification/${paymentId}`, token)),
  verifyPayment: (token: string, paymentId: string | number) =>
    done(post(`/shop/payment-verification/${paymentId}/verify`, token)),
  rejectPayment: (token: string, paymentId: string | number, reason: RejectionReason, note?: string | null) => {
    const trimmed = (note ?? '').trim();
    return done(post(`/shop/payment-verification/${paymentId}/reject`, token, trimmed ? { reason, note: trimmed } : { reason }));
  },
  requestNewReceipt: (token: string, paymentId: string | number, reason?: RejectionReason) =>
    done(post(`/shop/payment-verification/${paymentId}/request-new-receipt`, token, reason ? { reason } : {})),

  customers: async (token: string) => readCustomers(await get('/shop/customers', token)),
  pricing: async (token: string) => readPricing(await get('/shop/pricing', token)),
  updatePricingRule: (token: string, id: string | number, body: { price_per_page: number } | { is_active: boolean }) =>
    done(patch(`/shop/pricing/rules/${id}`, token, body)),
  updateFinishing: (token: string, id: string | number, body: { price_baisa: number } | { is_active: boolean }) =>
    done(patch(`/shop/pricing/finishing/${id}`, token, body)),

  dispatch: (token: string, orderId: string) => done(post(`/shop/orders/${orderId}/dispatch`, token)),
  retry: (token: string, orderId: string) => done(post(`/shop/orders/${orderId}/retry`, token)),
  markReady: (token: string, orderId: string) => done(post(`/shop/orders/${orderId}/ready`, token)),
  markCollected: (token: string, orderId: string) => done(post(`/shop/orders/${orderId}/collected`, token)),
  payInStore: (token: string, orderId: string, method: string = 'cash') =>
    done(post(`/shop/orders/${orderId}/pay`, token, { method })),
};

export type ApiClientType = typeof ApiClient;

/** A list answer, or an empty list for anything that is not one. */
export function asList<T>(answer: unknown): T[] {
  return Array.isArray(answer) ? (answer as T[]) : [];
}
