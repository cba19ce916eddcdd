// Every screen, given records of which one field has the wrong type, shows
// the rest, in its texts and in its fields; no screen lays out a text longer
// than any real record holds, and the settings form holds the store's texts
// whole, as it writes them back: the answers go through the real REST client,
// only the transport and the host are stood in for.
import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { session } from './doubles.test_support';

const answers = vi.hoisted(() => ({ byPath: {} as Record<string, unknown>, printers: [] as unknown[] }));
const never = vi.hoisted(() => () => new Promise<never>(() => {}));
vi.mock('../services/session', async () => (await import('./doubles.test_support')).sessionModule());
vi.mock('../services/connection', async () => (await import('./doubles.test_support')).connectionModule());
vi.mock('../services/rest_call', async () => {
  const real = await vi.importActual<typeof import('../services/rest_call')>('../services/rest_call');
  const answer = async (path: string) => (path in answers.byPath ? answers.byPath[path] : never());
  return { ...real, authedRequest: answer, publicRequest: answer };
});
vi.mock('../services/host', async () => {
  const real = await vi.importActual<typeof import('../services/host')>('../services/host');
  return {
    ...real,
    isInHost: () => true,
    invokeCommand: async (name: string) => (name === 'list_printers' ? answers.printers : never()),
    hostFetch: never,
    osLabel: async () => 'Debian GNU/Linux 12',
    updaterCheck: async () => null,
  };
});

import { LanguageProvider } from '../i18n/language';
import { readShopMe, TEXT_LIMIT } from '../services/record_readers';
import { MemoryRouter } from '../services/router';
import { ToastProvider } from '../ui/toast';
import { App } from './app';

const item = {
  filename: 'a.pdf', file_url: 'https://files.example/a.pdf', mime_type: 'application/pdf', page_count: 3, copies: 1,
  color_mode: 'bw', paper_size: 'A4', sides: 'single', orientation: 'portrait', page_range: '1-3', finishing: ['staple'],
};
const hoursDay = { day_of_week: 0, open_time: '08:00', close_time: '22:00', is_closed: false };
const GOOD: Record<string, Record<string, unknown>> = {
  item,
  hours: hoursDay,
  store: {
    id: 1, name: 'مكتبة النور', slug: 'al-noor', phone: '+968 9123 4567', governorate: 'مسقط', wilayat: 'مطرح', area: 'روي',
    address: 'شارع 1', latitude: 23.6, longitude: 58.5, order_number_prefix: 'NR', is_active: true,
    opening_hours: [hoursDay],
    device_confirm_phone: '+96890000000', has_device_password: true, auto_print_paid_orders: true,
    pay_at_pickup_print_policy: 'require_approval', file_retention_policy: 'twenty_four_hours', paid_orders_priority: 'urgent',
    logo_url: '/logo.png', customer_shop_path: '/s/al-noor', customer_shop_url: 'https://kalvo.om/s/al-noor',
  },
  device: { name: 'Counter PC', status: 'online', last_connected_at: '2026-03-01T09:05:07Z', app_version: '0.2.11', os_version: 'Windows 11' },
  order: {
    id: 'o1', order_number: '1024', display_number: 'D-1024', status: 'ready', payment_status: 'unpaid', payment_method: 'cash',
    customer_name: 'سارة', customer_phone: '+96891234567', created_at: '2026-03-01T09:05:07Z', notes: 'بسرعة',
    total_display: '1.500 ر.ع', total_baisa: 1500, total: 1500, items: [item],
  },
  stats: {
    today_orders: 4, today_revenue_display: '12.500 ر.ع', orders_delta_percent: -12, printing_count: 1, ready_count: 2,
    week_orders: 9, week_revenue_display: '30.000 ر.ع', yesterday_revenue_display: '8.000 ر.ع',
  },
  payment: {
    id: 1, order_number: '#1024', customer_name: 'سارة', amount_display: '1.500 ر.ع', status: 'paid', method: 'bank_transfer',
    in_store_method: 'cash', paid_at: '2026-03-01T09:05:07Z', created_at: '2026-03-01T09:05:07Z',
  },
  waiting: {
    payment_id: 2, order_number: '#1024', customer_name: 'سارة', customer_phone: '+96891234567', method: 'bank_transfer',
    receipt_uploaded_at: '2026-03-01T09:05:07Z', amount_display: '1.500 ر.ع', payment_status: 'under_review',
  },
  customer: { name: 'سارة', phone: '+96891234567', order_count: 3, total_display: '4.500 ر.ع', total_baisa: 4500, last_order_at: '2026-03-01T09:05:07Z' },
  detail: {
    payment_id: 2, amount_display: '1.500 ر.ع', payment_status: 'under_review', method: 'bank_transfer',
    order: { number: '#1024', customer_name: 'سارة', customer_phone: '+96891234567' },
    transfer: { beneficiary_name: 'مكتبة النور', bank_name: 'بنك مسقط', account_number: '0123', wallet_phone: '+96890000000' },
    active_receipt: { file_url: 'https://files.example/r.png', filename: 'r.png', mime_type: 'image/png', duplicates: [{ order_number: '#1000' }] },
    history: [{ id: 1, attempt_number: 1, status: 'rejected', file_url: 'https://files.example/r0.png' }, { id: 2, attempt_number: 2, status: 'under_review' }],
  },
  rule: { id: 1, paper_size: 'A4', color_mode: 'bw', price_per_page: 50, price_display: '0.050 ر.ع', is_active: true },
  finishing: { id: 2, name_ar: 'تدبيس', price_baisa: 100, price_display: '0.100 ر.ع', is_active: true },
  printer: { id: 'HP-1', name: 'HP LaserJet', status: 'online', isDefault: true, supportsColor: false, supportsDuplex: true, queueCount: 0 },
};

/** A value of another type than the field's own. */
const wrongFor = (value: unknown): unknown =>
  typeof value === 'string' ? { text: value } : Array.isArray(value) || typeof value === 'object' ? 'نص' : String(value);

// The back end's answers, with `bad` standing beside a good copy in every list.
function serve(kind: string, bad: Record<string, unknown>) {
  const pair = (name: string, otherId: Record<string, unknown>) =>
    kind === name ? [bad, { ...GOOD[name], ...otherId }] : [GOOD[name]];
  answers.byPath = {
    '/shop/stats': kind === 'stats' ? bad : GOOD.stats,
    '/shop/orders?status=active': kind === 'item' ? [{ ...GOOD.order, id: 'o2', items: [bad] }, GOOD.order] : pair('order', {}),
    '/shop/payments': pair('payment', {}),
    '/shop/payment-verification': pair('waiting', {}),
    '/shop/payment-verification/2': kind === 'detail' ? bad : GOOD.detail,
    '/shop/customers': pair('customer', {}),
    // the good copies under ids of their own: the rows' price fields are kept by id
    '/shop/pricing': { rules: pair('rule', { id: 11 }), finishing: pair('finishing', { id: 12 }) },
  };
  answers.printers = pair('printer', {});
  const store = kind === 'store' ? bad : kind === 'hours' ? { ...GOOD.store, opening_hours: [bad] } : GOOD.store;
  session.set({ token: 'tok', me: readShopMe({ store, device: kind === 'device' ? bad : GOOD.device }) });
}

// screen, the records it shows, and a text each of its records brings to it;
// the receipt under review and the order's files are opened from their rows first
const SCREENS: Array<[string, Record<string, string[]>]> = [
  ['/', { order: ['#1024'], stats: ['طلبات اليوم'], item: ['#1024', 'عدد النسخ'] }],
  ['/orders', { order: ['1024'] }],
  ['/queue', { order: ['1024'] }],
  ['/pickup', { order: ['1024'] }],
  ['/printers', { printer: ['HP LaserJet'] }],
  ['/payments', { payment: ['#1024'], waiting: ['سارة'], detail: ['مراجعة إيصال الدفع', 'تأكيد الدفع'] }],
  ['/customers', { customer: ['سارة'] }],
  ['/pricing', { rule: ['A4'], finishing: ['تدبيس'] }],
  ['/reports', { stats: ['طلبات اليوم'], order: ['#1024'], payment: ['#1024'] }],
  ['/settings', { store: ['الإعدادات'], hours: ['الإعدادات'] }],
  ['/account', { store: ['معلومات المكتبة', 'Counter PC'], device: ['معلومات المكتبة', 'مكتبة النور'], hours: ['معلومات المكتبة', 'Counter PC'] }],
];
const cases = SCREENS.flatMap(([path, kinds]) =>
  Object.entries(kinds).flatMap(([kind, texts]) => Object.keys(GOOD[kind]).map((field) => [path, kind, field, texts] as const)));

function mount(path: string) {
  render(
    <LanguageProvider>
      <MemoryRouter initialPath={path}>
        <ToastProvider>
          <App />
        </ToastProvider>
      </MemoryRouter>
    </LanguageProvider>,
  );
}

const settle = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

beforeEach(() => {
  session.reset();
  // wide enough for the dashboard's order panel
  Object.defineProperty(window, 'innerWidth', { value: 1400, configurable: true });
});
afterEach(cleanup);

describe('a field of the wrong type', () => {
  it.each(cases)('on %s, %s.%s, leaves the screen standing', async (path, kind, field, texts) => {
    const bad = { ...GOOD[kind], [field]: wrongFor(GOOD[kind][field]) };
    // the good copy beside it keeps its own key
    if (kind === 'order' && field !== 'id') bad.id = 'o2';
    if (kind === 'customer' && field !== 'phone') bad.phone = '+96899999999';
    serve(kind, bad);
    mount(path);
    await settle();
    const opens: Record<string, string> = { detail: '[data-payment-id="2"]', item: 'tr[data-order-id="o2"]' };
    if (kind in opens) {
      fireEvent.click(document.querySelector(opens[kind])!);
      await settle();
    }
    const content = document.querySelector('.shell__content')!;
    expect(content).not.toBeNull();
    // Dialogs are drawn over the whole window, outside the content area.
    for (const text of texts) expect(document.body.textContent).toContain(text);
    expect(document.body.textContent).not.toMatch(/\[object |NaN|undefined/);
    const fields = [...document.querySelectorAll('input, textarea')].map((el) => (el as HTMLInputElement).value);
    expect(fields.join('\n')).not.toMatch(/\[object |NaN|undefined/);
    expect(document.querySelector('.sidebar')!.textContent).toContain('مكتبة النور'.slice(0, field === 'name' && kind === 'store' ? 0 : 11));
  });
});

describe('an enormous text', () => {
  const huge = 'ن'.repeat(50_000);
  const runs = (texts: string[]) => texts.flatMap((t) => (t.match(/ن+/g) ?? []).map((run) => run.length));
  // the longest run of the repeated letter in any text, tooltip or field of the page
  const longest = () => {
    const texts: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      // the customer's note alone is shown whole, in its own scrolling box
      if (!node.parentElement?.closest('.order-panel__notes')) texts.push(node.textContent!);
    }
    for (const el of document.querySelectorAll('[title], [aria-label]')) texts.push(el.getAttribute('title') ?? '', el.getAttribute('aria-label') ?? '');
    return Math.max(0, ...runs(texts));
  };
  const fieldValues = () => [...document.querySelectorAll('input, textarea')].map((el) => (el as HTMLInputElement).value);
  // the store-information and device-security fields of the settings form
  const STORE_FIELDS = ['اسم المكتبة', 'الهاتف', 'المحافظة', 'الولاية', 'المنطقة', 'بادئة رقم الطلب', 'العنوان', 'هاتف رمز التحقق'];

  it.each(['/', '/orders', '/queue', '/pickup', '/printers', '/payments', '/customers', '/pricing', '/reports', '/settings', '/account'])(
    'reaches %s cut to the bound', async (path) => {
      const bloated = (record: Record<string, unknown>) =>
        Object.fromEntries(Object.entries(record).map(([k, v]) => [k, typeof v === 'string' && !/(^|_)(id|url)$/.test(k) ? huge : v]));
      answers.byPath = {
        '/shop/stats': bloated(GOOD.stats),
        '/shop/orders?status=active': [bloated(GOOD.order), { ...bloated(GOOD.order), id: 'o2', status: 'queued' }],
        '/shop/payments': [bloated(GOOD.payment)],
        '/shop/payment-verification': [bloated(GOOD.waiting)],
        '/shop/customers': [bloated(GOOD.customer)],
        '/shop/pricing': { rules: [bloated(GOOD.rule)], finishing: [bloated(GOOD.finishing)] },
      };
      answers.printers = [{ ...bloated(GOOD.printer), status: 'online' }];
      session.set({ token: 'tok', me: readShopMe({ store: bloated(GOOD.store), device: bloated(GOOD.device) }) });
      mount(path);
      await settle();
      expect(document.querySelector('.shell__content')).not.toBeNull();
      expect(longest()).toBeGreaterThan(TEXT_LIMIT / 2);
      expect(longest()).toBeLessThan(TEXT_LIMIT);
      if (path === '/') expect(document.querySelector('.order-panel__notes')!.textContent).toBe(huge);
      if (path !== '/settings') {
        expect(Math.max(0, ...runs(fieldValues()))).toBeLessThan(TEXT_LIMIT);
        return;
      }
      // what the form saves is what the back end sent
      const field = (caption: string) =>
        [...document.querySelectorAll('.field-label')].find((el) => el.querySelector('.field-label__caption')?.textContent === caption)
          ?.querySelector('input')?.value;
      for (const caption of STORE_FIELDS) expect(field(caption), caption).toBe(huge);
    });
});
