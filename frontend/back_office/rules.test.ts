// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { translator } from '../i18n/language';
import type { Customer, Order, Payment, Pricing } from '../services/record_types';
import { customerTotal, filterCustomers, lastOrderDate } from './customer_rules';
import {
  convertedText, isModified, isRowBusy, priceMarker, priceToSend, switchMarker, unsavedCount, withActive, withMarker,
} from './pricing_rules';
import { frameSandbox, isOpenablePayment, isPdfReceipt, receiptAddress } from './receipt_rules';
import { exportSheets, reportInput } from './report_rules';

describe('receipt rules', () => {
  it.each<[string | null | undefined, string | null | undefined, boolean]>([
    ['application/pdf', 'a.png', true],
    ['', 'THIRD-TRY.PDF', true],
    [null, 'scan.pdf', true],
    ['image/png', 'a.png', false],
    ['', 'pdf.png', false],
  ])('mime %j and name %j: PDF %s', (mime_type, filename, pdf) => {
    expect(isPdfReceipt({ mime_type, filename })).toBe(pdf);
  });

  it.each<[string, string, boolean]>([
    ['bank_transfer', 'paid', true],
    ['pay_at_pickup', 'paid', false],
    ['pay_at_pickup', 'rejected', true],
    ['online', 'verified', true],
    ['cash', 'under_review', true],
  ])('history row %s / %s openable: %s', (method, status, openable) => {
    expect(isOpenablePayment({ method, status })).toBe(openable);
  });

  it.each<[string | null, string | null]>([
    ['https://files.example/r/1.pdf', 'https://files.example/r/1.pdf'],
    [' http://127.0.0.1:4000/files/receipts/p/0/a.png ', 'http://127.0.0.1:4000/files/receipts/p/0/a.png'],
    ['javascript:alert(1)', null],
    ['data:text/html,<script>1</script>', null],
    ['file:///etc/passwd', null],
    ['kalvo://localhost/index.html', null],
    ['/files/receipts/p/0/a.png', null],
    ['', null],
    [null, null],
  ])('shows %j as %j', (address, shown) => {
    expect(receiptAddress(address)).toBe(shown);
  });

  it('gives the PDF viewer its scripts only on another origin than the page', () => {
    expect(frameSandbox('http://127.0.0.1:4000/r.pdf', 'kalvo://localhost')).toBe('allow-scripts allow-same-origin');
    expect(frameSandbox('http://localhost:1420/r.pdf', 'http://localhost:1420')).toBe('');
  });
});

describe('pricing rules', () => {
  it.each<[number, string | undefined, boolean, number | null]>([
    [50, '50', false, 50],
    [50, '050', true, 50],
    [50, ' 50 ', true, 50],
    [50, '', true, 0],
    [50, undefined, true, 0],
    [50, '12.5', true, 13],
    [50, '12.49', true, 12],
    [50, '-1', true, null],
    [50, 'abc', true, null],
    [50, 'Infinity', true, null],
  ])('stored %d, entry %j: modified %s, sends %j', (stored, entry, modified, sent) => {
    expect(isModified(stored, entry)).toBe(modified);
    expect(priceToSend(entry)).toBe(sent);
  });

  it('converts entries to rial text', () => {
    expect(convertedText('1500', 'OMR')).toBe('1.500 OMR');
    expect(convertedText('', 'OMR')).toBe('0.000 OMR');
    expect(convertedText('x', 'OMR')).toBe('—');
  });

  const pricing: Pricing = {
    rules: [{ id: 'r1', paper_size: 'A4', color_mode: 'bw', price_per_page: 50, price_display: '', is_active: true }],
    finishing: [{ id: 'f1', name_ar: 'تدبيس', price_baisa: 100, price_display: '', is_active: true }],
  };

  it('counts unsaved rows of both lists', () => {
    expect(unsavedCount(pricing, { r1: '50' }, { f1: '100' })).toBe(0);
    expect(unsavedCount(pricing, { r1: '050' }, { f1: '' })).toBe(2);
  });

  it('keeps each row busy while its own operation runs, whatever other rows do', () => {
    let running = withMarker(new Set(), switchMarker('finish', 'f1'), true);
    running = withMarker(running, priceMarker('r1'), true);
    running = withMarker(running, priceMarker('r1'), false);
    expect(isRowBusy(running, 'finish', 'f1')).toBe(true);
    expect(isRowBusy(running, 'rule', 'r1')).toBe(false);
    expect(isRowBusy(running, 'rule', 'f1')).toBe(false);
  });

  it('sets one row visible or hidden', () => {
    expect(withActive(pricing, 'finish', 'f1', false).finishing[0].is_active).toBe(false);
    expect(withActive(pricing, 'finish', 'f1', false).rules[0].is_active).toBe(true);
  });
});

describe('customer rules', () => {
  const list: Customer[] = [
    { name: 'salim al-amri', phone: '+96890001122', order_count: 7, total_display: '', total_baisa: 12500 },
    { name: 'أحمد', phone: '+96891234567', order_count: 1, total_display: '1.500 ر.ع', total_baisa: 1500 },
    { name: 'Zed', phone: '+96899990000', order_count: 1, total_display: null, total_baisa: null },
  ];
  it.each<[string, string[]]>([
    ['', ['salim al-amri', 'أحمد', 'Zed']],
    ['  SALIM ', ['salim al-amri']],
    ['4567', ['أحمد']],
    ['9999', ['Zed']],
    ['nobody', []],
  ])('query %j', (query, names) => {
    expect(filterCustomers(list, query).map((c) => c.name)).toEqual(names);
  });

  it('computes totals and dates', () => {
    expect(list.map((c) => customerTotal(c, 'OMR', 'en'))).toEqual(['12.500 OMR', '1.500 OMR', '—']);
    expect(lastOrderDate('2026-03-01T23:30:00+04:00')).toBe('2026-03-01');
  });
});

describe('report sheets', () => {
  const t = translator('en');
  const orders: Order[] = Array.from({ length: 55 }, (_, i) => ({
    id: `id-${i}`, order_number: i === 0 ? '=HYPERLINK("x")' : `#${i}`, status: 'queued', payment_status: 'unpaid',
    created_at: '2026-03-01T09:05:07Z', customer_name: i === 0 ? 'Sara "S"' : null, total_display: '1,500.000 ر.ع',
  }));
  const payments: Payment[] = [{ id: 1, order_number: null, amount_display: '2.000 ر.ع', status: 'paid', method: 'pay_at_pickup',
    in_store_method: 'cash', paid_at: null, created_at: '2026-03-01T09:05:07Z' }];

  it('carry every row, with the labels of the language', () => {
    const [summary, ordersSheet, paymentsSheet] = exportSheets({ today_orders: 3, week_revenue_display: '9 ر.ع' }, orders, payments, t, 'en');
    expect(summary.rows).toEqual([["Today's Orders", '3'], ["Today's Revenue", '—'], ['Week Orders', '—'],
      ['Week Revenue', '9 OMR'], ['Printing', '—'], ['Ready for Pickup', '—']]);
    expect(ordersSheet.rows).toHaveLength(55);
    expect(ordersSheet.rows[1]).toEqual(['#1', '—', '—', 'Queued', 'Unpaid', '1,500.000 OMR', '3/1/2026, 1:05:07 PM']);
    expect(paymentsSheet.rows).toEqual([['—', '—', '2.000 OMR', 'Paid', 'Cash', '3/1/2026, 1:05:07 PM']]);
  });

  it('hand the report the same rows as text', () => {
    const report = reportInput(null, orders.slice(0, 1), [], '', t, 'en');
    expect(report.title).toBe('Store Operations Report');
    expect(report.tables.map((x) => [x.title, x.headers.length, x.rows.length])).toEqual([['Active Orders', 7, 1], ['Payments', 6, 0]]);
    expect(report.tables[0].rows[0][1]).toBe('Sara "S"');
  });
});
