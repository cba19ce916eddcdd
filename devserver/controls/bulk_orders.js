// Many orders at once, for screens with limits (the pickup desk lists 30
// ready orders) and for a busy counter: `count` orders in the given status,
// or cycling through every active status, newest first like injected ones.
import { baisaDisplay, isoMinutesAgo } from '../money.js';
import { DEMO_STORE_ID } from '../seed.js';

export const ACTIVE_STATUSES = ['submitted', 'queued', 'preparing', 'printing', 'ready', 'awaiting_finishing',
  'needs_review', 'review_pending', 'payment_pending', 'paid', 'failed', 'draft'];
const PAYMENTS = ['unpaid', 'paid'];
const NAMES = ['سالم الحارثي', 'Aisha Al-Balushi', 'يوسف الكندي', 'Maryam', 'خالد العامري', 'Hamed Al-Riyami'];
const FILES = [['lecture.pdf', 'application/pdf'], ['photo.jpg', 'image/jpeg'], ['invoice.pdf', 'application/pdf'], ['poster.png', 'image/png']];

function invalid(message) {
  const error = new Error(message);
  error.status = 400;
  return error;
}

export function addBulkOrders(state, { count, status, payment_status: payment } = {}) {
  if (!Number.isInteger(count) || count < 1 || count > 5000) throw invalid('count must be 1 to 5000');
  if (status !== undefined && typeof status !== 'string') throw invalid('status must be a text');
  const now = Date.now();
  const added = [];
  for (let i = 0; i < count; i++) {
    state.counters.order += 1;
    const n = state.counters.order;
    const total = 500 + (n % 40) * 125;
    added.push({
      id: `ord-bulk-${n}`, store_id: DEMO_STORE_ID, order_number: `#${n}`, display_number: `#${n}`,
      status: status ?? ACTIVE_STATUSES[i % ACTIVE_STATUSES.length],
      payment_status: payment ?? PAYMENTS[i % PAYMENTS.length], payment_method: 'pay_at_pickup',
      customer_name: NAMES[i % NAMES.length], customer_phone: `+9689${String(1000000 + n).slice(-7)}`,
      // a second apart, the first the newest, all newer than the seed
      created_at: isoMinutesAgo((i + 1) / 60, now), notes: null, total_baisa: total, total_display: baisaDisplay(total),
      items: [{ filename: FILES[i % FILES.length][0], mime_type: FILES[i % FILES.length][1], page_count: 1 + (i % 9), copies: 1,
        color_mode: 'bw', paper_size: 'A4', sides: 'single', orientation: 'portrait', page_range: null, finishing: null }],
    });
  }
  state.orders.unshift(...added);
  return { ids: added.map((o) => o.id) };
}
