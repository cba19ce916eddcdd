// Demo data: one shop ("al-noor") with orders in every status and payment
// state, receipts waiting for review, customers, prices and opening hours.
// Times are relative to the moment of seeding so that "today" figures hold.
import { baisaDisplay, isoMinutesAgo } from './money.js';

export const DEMO_SLUG = 'al-noor';
export const DEMO_STORE_ID = 'store-al-noor';
// A second shop without a device password: pairing with it is refused.
export const BARE_SLUG = 'bare-shop';

// Stable ids that end-to-end tests may name.
export const SEED_IDS = {
  store: DEMO_STORE_ID,
  orders: {
    submitted: 'ord-1001-submitted',
    readyPaid: 'ord-1002-ready-paid',
    readyUnpaid: 'ord-1003-ready-unpaid',
    awaitingFinishing: 'ord-1004-finishing',
    failed: 'ord-1005-failed',
    needsReview: 'ord-1006-review',
    printing: 'ord-1007-printing',
    queued: 'ord-1008-queued',
    preparing: 'ord-1009-preparing',
    paid: 'ord-1010-paid',
    reviewPending: 'ord-1011-review-pending',
    paymentPending: 'ord-1012-payment-pending',
    draft: 'ord-1013-draft',
    collected: 'ord-1014-collected',
    completed: 'ord-1015-completed',
    cancelled: 'ord-1016-cancelled',
    noNumber: 'c0ffee42-nonumber',
    multiFile: 'ord-1018-multi',
  },
  payments: {
    pdfReceipt: 'pay-2001',
    imageReceipt: 'pay-2002',
    duplicate: 'pay-2003',
    attempts: 'pay-2004',
    verified: 'pay-2005',
    cash: 'pay-2006',
  },
};

export function defaultDevicePassword() {
  return process.env.DEVSERVER_DEVICE_PASSWORD || 'demo1234';
}

const O = SEED_IDS.orders;

function item(filename, opts = {}) {
  const pdf = !/\.(png|jpe?g)$/i.test(filename);
  return {
    filename,
    mime_type: pdf ? 'application/pdf' : (filename.toLowerCase().endsWith('.png') ? 'image/png' : 'image/jpeg'),
    page_count: pdf ? 2 : 1,
    copies: 1,
    color_mode: 'bw',
    paper_size: 'A4',
    sides: 'single',
    orientation: 'portrait',
    page_range: null,
    finishing: null,
    ...opts,
  };
}

function order(id, number, minutesAgo, fields, items, now) {
  const total = fields.total_baisa ?? 1500;
  return {
    id,
    store_id: DEMO_STORE_ID,
    order_number: number,
    display_number: number,
    status: 'submitted',
    payment_status: 'unpaid',
    payment_method: 'pay_at_pickup',
    customer_name: 'أحمد البلوشي',
    customer_phone: '+96891234567',
    created_at: isoMinutesAgo(minutesAgo, now),
    notes: null,
    total_baisa: total,
    total_display: baisaDisplay(total),
    ...fields,
    items,
  };
}

export function seedOrders(now = Date.now()) {
  return [
    order(O.submitted, '#1001', 3, { notes: 'الرجاء الطباعة على ورق سميك', total_baisa: 2300 },
      [item('تقرير المشروع.pdf', { page_count: 12, color_mode: 'color', sides: 'duplex', copies: 2, finishing: 'تدبيس' })], now),
    order(O.readyPaid, '#1002', 25, { status: 'ready', payment_status: 'paid', payment_method: 'online',
      customer_name: 'Sara Al-Harthy', customer_phone: '+96899887766', total_baisa: 4750 },
    [item('thesis-final.pdf', { page_count: 48, paper_size: 'A4', sides: 'duplex_long', finishing: ['تجليد', 'تغليف حراري'] })], now),
    order(O.readyUnpaid, '1003', 40, { status: 'ready', payment_status: 'unpaid', payment_method: 'pay_at_pickup',
      customer_name: 'محمد الرواحي', customer_phone: '+96892223344', total_baisa: 900 },
    [item('photo.png', { color_mode: 'color', paper_size: 'A5', orientation: 'landscape' })], now),
    order(O.awaitingFinishing, '#1004', 55, { status: 'awaiting_finishing', payment_status: 'verified', payment_method: 'bank_transfer',
      customer_name: 'Fatma Al-Saadi', customer_phone: '+96893334455', total_baisa: 6200 },
    [item('poster.pdf', { paper_size: 'A3', color_mode: 'color', page_count: 1, finishing: 'تغليف' })], now),
    order(O.failed, '#1005', 70, { status: 'failed', payment_status: 'succeeded', payment_method: 'card',
      customer_name: 'Khalid', customer_phone: '+96894445566', total_baisa: 1200 },
    [item('lecture-notes.pdf', { page_count: 30, color_mode: 'grayscale', sides: 'duplex_short', page_range: '3-10' })], now),
    order(O.needsReview, '#1006', 90, { status: 'needs_review', payment_status: 'pending', payment_method: 'online' },
      [item('scan.jpg', { color_mode: 'grayscale', orientation: 'auto', paper_size: 'a4' })], now),
    order(O.printing, '#1007', 8, { status: 'printing', payment_status: 'completed', payment_method: 'online',
      customer_name: 'Noor', customer_phone: '+96895556677' },
    [item('cv.pdf', { page_count: 2, sides: 'simplex' })], now),
    order(O.queued, '#1008', 5, { status: 'queued', payment_status: 'processing', payment_method: 'card_pos' },
      [item('form.pdf', { page_count: 1, copies: 5 })], now),
    order(O.preparing, '#1009', 12, { status: 'preparing', payment_status: 'awaiting_payment', payment_method: 'bank_muscat' },
      [item('invoice.pdf', { page_count: 3, page_range: 'all' })], now),
    order(O.paid, '#1010', 15, { status: 'paid', payment_status: 'paid', payment_method: 'cash' },
      [item('menu.pdf', { page_count: 4, color_mode: 'color', finishing: ['قص'] })], now),
    order(O.reviewPending, '#1011', 18, { status: 'review_pending', payment_status: 'under_review', payment_method: 'bank_transfer',
      customer_name: 'مريم الكندي', customer_phone: '+96896667788' },
    [item('brochure.pdf', { page_count: 6, color_mode: 'color', sides: 'duplex' })], now),
    order(O.paymentPending, '#1012', 20, { status: 'payment_pending', payment_status: 'receipt_uploaded', payment_method: 'bank_transfer',
      customer_name: 'Ali Al-Farsi', customer_phone: '+96897778899' },
    [item('certificate.pdf', { page_count: 1, paper_size: 'A4', orientation: 'landscape' })], now),
    order(O.draft, '#1013', 30, { status: 'draft', payment_status: 'new_receipt_required', payment_method: 'bank_transfer' },
      [item('draft.pdf')], now),
    order(O.collected, '#1014', 300, { status: 'collected', payment_status: 'paid', payment_method: 'cash' },
      [item('old.pdf')], now),
    order(O.completed, '#1015', 1500, { status: 'completed', payment_status: 'refunded', payment_method: 'online' },
      [item('yesterday.pdf')], now),
    order(O.cancelled, '#1016', 100, { status: 'cancelled', payment_status: 'cancelled', payment_method: 'online' },
      [item('cancelled.pdf')], now),
    order(O.noNumber, null, 35, { display_number: null, status: 'submitted', payment_status: 'failed', payment_method: 'online',
      customer_name: null, customer_phone: null, total_display: null, total_baisa: null, total: 3500 },
    [item('untitled.pdf', { copies: null, color_mode: 'bw', paper_size: null, sides: null, orientation: null })], now),
    order(O.multiFile, '#1018', 45, { status: 'submitted', payment_status: 'rejected', payment_method: 'bank_transfer',
      customer_name: 'Huda', customer_phone: '+96898889900', total_baisa: 5100 },
    [item('chapter-1.pdf', { page_count: 10 }), item('cover.png', { color_mode: 'color', finishing: 'تغليف حلزوني' }),
      item('appendix.pdf', { page_count: 4, sides: 'duplex', finishing: ['تثقيب', 'ثقب'] })], now),
  ];
}

export function seedStores() {
  return [
    {
      id: DEMO_STORE_ID,
      name: 'مكتبة النور',
      slug: DEMO_SLUG,
      phone: '+96824123456',
      governorate: 'مسقط',
      wilayat: 'مطرح',
      area: 'روي',
      address: 'شارع روي التجاري، بجانب البنك',
      latitude: 23.5957,
      longitude: 58.5449,
      order_number_prefix: '#',
      is_active: true,
      opening_hours: [
        { day_of_week: 0, open_time: '08:00', close_time: '22:00', is_closed: false },
        { day_of_week: 1, open_time: '08:00', close_time: '22:00', is_closed: false },
        { day_of_week: 2, open_time: '08:00', close_time: '22:00', is_closed: false },
        { day_of_week: 3, open_time: '08:30', close_time: '21:00', is_closed: false },
        { day_of_week: 4, open_time: '08:00', close_time: '22:00', is_closed: false },
        { day_of_week: 5, open_time: '09:00', close_time: '13:00', is_closed: false },
        { day_of_week: 6, open_time: '16:00', close_time: '22:00', is_closed: true },
      ],
      device_confirm_phone: '+96891112233',
      has_device_password: true,
      auto_print_paid_orders: true,
      pay_at_pickup_print_policy: 'require_approval',
      file_retention_policy: 'twenty_four_hours',
      paid_orders_priority: 'urgent',
      logo_url: '/files/logo.png',
      customer_shop_path: '/s/al-noor',
      customer_shop_url: 'https://kalvo.example/s/al-noor',
    },
    {
      id: 'store-bare',
      name: 'Bare Shop',
      slug: BARE_SLUG,
      phone: null, governorate: null, wilayat: null, area: null, address: null,
      latitude: null, longitude: null, order_number_prefix: null, is_active: null,
      opening_hours: null, device_confirm_phone: null, has_device_password: false,
      auto_print_paid_orders: null, pay_at_pickup_print_policy: null, file_retention_policy: null,
      paid_orders_priority: null, logo_url: null, customer_shop_path: null, customer_shop_url: null,
    },
  ];
}

// Bank details the customer transfers to; shown beside each receipt.
export const TRANSFER = {
  beneficiary_name: 'مكتبة النور للقرطاسية',
  bank_name: 'بنك مسقط',
  account_number: '0301-012345-678',
  wallet_phone: '+96891112233',
};

const P = SEED_IDS.payments;

function receipt(name, opts = {}) {
  const pdf = name.toLowerCase().endsWith('.pdf');
  return { filename: name, mime_type: pdf ? 'application/pdf' : 'image/png', duplicates: [], ...opts };
}

export function seedPayments(now = Date.now()) {
  const base = (id, orderId, number, fields) => ({
    id, store_id: DEMO_STORE_ID, order_id: orderId, order_number: number, customer_name: 'مريم الكندي', customer_phone: '+96896667788',
    amount_baisa: 1500, status: 'receipt_uploaded', method: 'bank_transfer', in_store_method: null,
    paid_at: null, created_at: isoMinutesAgo(60, now), receipt_uploaded_at: isoMinutesAgo(17, now),
    attempts: [], ...fields,
  });
  return [
    base(P.pdfReceipt, O.reviewPending, '#1011', { status: 'under_review', amount_baisa: 1500,
      attempts: [receipt('receipt-1011.pdf')] }),
    base(P.imageReceipt, O.paymentPending, '#1012', { customer_name: 'Ali Al-Farsi', customer_phone: '+96897778899',
      amount_baisa: 1500, attempts: [receipt('transfer.png')] }),
    base(P.duplicate, 'ord-0999', '#0999', { customer_name: 'Yousuf', customer_phone: null, amount_baisa: 2000,
      receipt_uploaded_at: isoMinutesAgo(9, now),
      attempts: [receipt('same-receipt.png', { duplicates: [{ order_number: '#0987' }, { order_number: '#0950' }] })] }),
    base(P.attempts, O.multiFile, '#1018', { customer_name: 'Huda', customer_phone: '+96898889900', amount_baisa: 5100,
      status: 'under_review', receipt_uploaded_at: null,
      attempts: [receipt('first-try.png', { status: 'rejected' }), receipt('second-try.png', { status: 'new_receipt_required' }),
        receipt('third-try.pdf', { mime_type: '', filename: 'THIRD-TRY.PDF' })] }),
    base(P.verified, O.awaitingFinishing, '#1004', { customer_name: 'Fatma Al-Saadi', amount_baisa: 6200, status: 'verified',
      paid_at: isoMinutesAgo(50, now), attempts: [receipt('ok.pdf', { status: 'verified' })] }),
    base(P.cash, O.paid, '#1010', { customer_name: 'أحمد البلوشي', amount_baisa: 1500, status: 'paid', method: 'pay_at_pickup',
      in_store_method: 'cash', paid_at: isoMinutesAgo(14, now), receipt_uploaded_at: null, attempts: [] }),
  ];
}

export function seedPricing() {
  const rules = [];
  let n = 1;
  for (const paper of ['A4', 'A3', 'A5']) {
    for (const mode of ['bw', 'color', 'grayscale']) {
      const price = { A4: 50, A3: 100, A5: 30 }[paper] * (mode === 'color' ? 4 : 1);
      rules.push({ id: `rule-${n++}`, paper_size: paper, color_mode: mode, price_per_page: price,
        is_active: !(paper === 'A5' && mode === 'grayscale') });
    }
  }
  const names = [['تدبيس', 100], ['تجليد', 1500], ['تغليف حراري', 500], ['تثقيب', 200], ['قص', 300], ['تغليف حلزوني', 1200]];
  const finishing = names.map(([name_ar, price], i) => ({ id: `fin-${i + 1}`, name_ar, price_baisa: price, is_active: i !== 4 }));
  return { rules, finishing };
}

// Customers the order history alone would not show: one without a display
// total and one without any total.
export function seedExtraCustomers(now = Date.now()) {
  return [
    { name: 'salim al-amri', phone: '+96890001122', order_count: 7, total_display: '', total_baisa: 12500,
      last_order_at: isoMinutesAgo(60 * 24 * 3, now) },
    { name: 'زائر', phone: '+96890003344', order_count: 1, total_display: null, total_baisa: null,
      last_order_at: isoMinutesAgo(60 * 24 * 10, now) },
  ];
}
