// What the reports page shows and exports, computed from the loaded data.
import type { Language, Translate } from '../i18n/language';
import type { Order, Payment, Stats } from '../services/record_types';
import {
  localizeMoney, orderLabel, orderStatusLabel, orderTotalText, paymentMethodLabel, paymentStatusLabel,
} from '../services/display_texts';
import { countText as count } from '../services/figure_texts';
import type { Sheet } from './csv';
import { muscatDateTime } from './date_time';

export const TABLE_LIMIT = 40;

export function summaryRows(stats: Stats | null, t: Translate, language: Language) {
  const s = stats ?? {};
  return [
    { label: t('reports.summary_today_orders'), value: count(s.today_orders) },
    { label: t('reports.summary_today_revenue'), value: localizeMoney(s.today_revenue_display, language) },
    { label: t('reports.summary_week_orders'), value: count(s.week_orders) },
    { label: t('reports.summary_week_revenue'), value: localizeMoney(s.week_revenue_display, language) },
    { label: t('reports.summary_printing'), value: count(s.printing_count) },
    { label: t('reports.summary_ready'), value: count(s.ready_count) },
  ];
}

export const methodOf = (p: Pick<Payment, 'in_store_method' | 'method'>, language: Language) =>
  paymentMethodLabel(p.in_store_method || p.method, language);

export function ordersSheet(orders: Order[], t: Translate, language: Language): Sheet {
  return {
    name: t('reports.sheet_orders'),
    headers: ['th_order', 'th_customer', 'th_phone', 'th_status', 'th_payment', 'th_amount', 'th_time'].map((k) => t(`reports.${k}`)),
    rows: orders.map((o) => [
      orderLabel(o), o.customer_name || '—', o.customer_phone || '—', orderStatusLabel(o.status, language),
      paymentStatusLabel(o.payment_status, language), orderTotalText(o, t('common.currency_omr'), language),
      muscatDateTime(o.created_at, language),
    ]),
  };
}

export function paymentsSheet(payments: Payment[], t: Translate, language: Language): Sheet {
  return {
    name: t('reports.sheet_payments'),
    headers: ['th_order', 'th_customer', 'th_amount', 'th_status', 'th_method', 'th_date'].map((k) => t(`reports.${k}`)),
    rows: payments.map((p) => [
      p.order_number || '—', p.customer_name || '—', localizeMoney(p.amount_display, language),
      paymentStatusLabel(p.status, language), methodOf(p, language), muscatDateTime(p.paid_at || p.created_at, language),
    ]),
  };
}

export function exportSheets(stats: Stats | null, orders: Order[], payments: Payment[], t: Translate, language: Language): Sheet[] {
  return [
    {
      name: t('reports.sheet_summary'),
      headers: [t('reports.col_item'), t('reports.col_value')],
      rows: summaryRows(stats, t, language).map((r) => [r.label, r.value]),
    },
    ordersSheet(orders, t, language),
    paymentsSheet(payments, t, language),
  ];
}

const asTable = (sheet: Sheet) => ({ title: sheet.name, headers: sheet.headers, rows: sheet.rows.map((r) => r.map((c) => c ?? '')) });

export function reportInput(stats: Stats | null, orders: Order[], payments: Payment[], storeName: string | null | undefined,
  t: Translate, language: Language) {
  return {
    title: t('reports.report_title'),
    storeName: storeName ?? null,
    summary: summaryRows(stats, t, language),
    tables: [asTable(ordersSheet(orders, t, language)), asTable(paymentsSheet(payments, t, language))],
    language,
  };
}
