// The orders list's filter and sort, and the pickup desk's search, over 2,000
// active orders: milliseconds per run, and last each median's ratio to one
// frame (16.7 ms at 60 Hz, the target: a run fits in a frame).
//   node bench/counter_lists/run.mjs [runs]
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';

const runs = Number(process.argv[2] ?? 50);
const root = fileURLToPath(new URL('../../frontend/', import.meta.url));
const vite = await createServer({ root, configFile: `${root}vite.config.ts`, logLevel: 'error', server: { middlewareMode: true, hmr: false } });
try {
  const { listRows } = await vite.ssrLoadModule('/counter/orders_list_rules.ts');
  const { pickupResults } = await vite.ssrLoadModule('/counter/pickup_rules.ts');

  const STATUSES = ['submitted', 'queued', 'preparing', 'printing', 'ready', 'awaiting_finishing', 'needs_review', 'review_pending', 'payment_pending'];
  const PAYMENTS = ['unpaid', 'paid', 'pending', 'verified', 'receipt_uploaded'];
  const NAMES = ['سالم الحارثي', 'Aisha Al-Balushi', 'يوسف الكندي', 'Maryam', 'خالد العامري', 'Hamed Al-Riyami'];
  const orders = Array.from({ length: 2000 }, (_, i) => ({
    id: `ord-${(i * 7919).toString(16).padStart(8, '0')}`, order_number: `#${1000 + ((i * 37) % 2000)}`, display_number: i % 3 ? `#${1000 + i}` : null,
    status: STATUSES[i % STATUSES.length], payment_status: PAYMENTS[i % PAYMENTS.length],
    customer_name: i % 11 ? `${NAMES[i % NAMES.length]} ${i}` : null, customer_phone: `+9689${String(1000000 + i * 13).slice(-7)}`,
    created_at: new Date(Date.now() - i * 60_000).toISOString(), total_baisa: i % 5 ? 500 + (i % 40) * 125 : null, total: i % 10 ? null : 900,
  }));

  const time = (label, work) => {
    for (let i = 0; i < 5; i++) work(i);
    const each = [];
    for (let i = 0; i < runs; i++) {
      const start = process.hrtime.bigint();
      work(i);
      each.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    each.sort((a, b) => a - b);
    const mean = each.reduce((a, b) => a + b, 0) / each.length;
    console.log(`${label}: mean ${mean.toFixed(2)} ms, median ${each[each.length >> 1].toFixed(2)} ms, worst ${each.at(-1).toFixed(2)} ms per run (${runs} runs)`);
    medians.push([label, each[each.length >> 1]]);
  };
  const frameMs = 1000 / 60;
  const medians = [];

  const keys = ['order', 'customer', 'status', 'payment', 'amount'];
  const filters = ['all', 'printing', 'ready', 'all', 'payment_pending'];
  time('orders list, filter and sort 2000 orders', (i) =>
    listRows(orders, filters[i % filters.length], keys[i % keys.length], i % 2 ? 'asc' : 'desc', i % 4 < 2 ? 'ar' : 'en'));
  const queries = ['', '7766', ' SARA ', 'ord-0001', 'مريم', '#1999', 'zzz'];
  time('pickup search over 2000 orders', (i) => pickupResults(orders, queries[i % queries.length]));
  console.log(`ratio to one frame (${frameMs.toFixed(1)} ms, target 1.00 or less): ` +
    medians.map(([label, ms]) => `${label.split(',')[0]} ${ms.toFixed(2)} ms = ${(ms / frameMs).toFixed(2)}`).join('; '));
} finally {
  await vite.close();
}
