import type { ComponentChildren } from 'preact';
import { useLanguage } from '../i18n/language';
import { AmountText, Badge, Button, Card, EmptyState, Icons, PageHeader, StatCard, StatHint } from '../ui';
import {
  localizeMoney, orderLabel, orderStatusLabel, orderTotalText, paymentStatusLabel,
} from '../services/display_texts';
import { countText, deltaHint } from '../services/figure_texts';
import { methodOf, TABLE_LIMIT } from './report_rules';
import { useReports } from './use_reports';
import './back_office.css';

export const REPORTS_PATH = '/reports';

interface TableCardProps {
  name: string;
  title: string;
  tone: 'info' | 'success';
  count: number;
  empty: string;
  headers: string[];
  rows: ComponentChildren[];
}

/** One list of the page: its heading counts every row; the table shows the rows given. */
function TableCard({ name, title, tone, count, empty, headers, rows }: TableCardProps) {
  return (
    <Card class="reports__card" data-table={name}>
      <div class="reports__card-head">
        <span class="reports__card-title">{title}</span>
        <Badge tone={tone}>{count}</Badge>
      </div>
      {count === 0 ? <EmptyState title={empty} /> : (
        <div class="bo-table scroll-y">
          <table>
            <thead><tr>{headers.map((h) => <th key={h}>{h}</th>)}</tr></thead>
            <tbody>{rows}</tbody>
          </table>
        </div>
      )}
    </Card>
  );
}

export function ReportsPage() {
  const { t, language } = useLanguage();
  const { stats, orders, payments, error, loading, reload, exporting, exportExcel, exportPdf } = useReports();

  if (loading) return <div class="page-fit"><EmptyState title={t('reports.loading')} /></div>;
  if (error !== null) return <div class="page-fit"><EmptyState title={t('reports.load_failed')} detail={error} /></div>;

  const currency = t('common.currency_omr');
  const delta = deltaHint(stats?.orders_delta_percent, t('reports.vs_yesterday'));

  return (
    <div class="page-fit reports" data-screen="reports">
      <PageHeader icon={<Icons.reports size={22} />} title={t('reports.title')} description={t('reports.description')}
        actions={
          <>
            <Button variant="secondary" disabled={exporting !== null} onClick={() => void exportExcel()} data-export="excel">
              <Icons.file size={15} />
              {exporting === 'excel' ? t('reports.exporting') : t('reports.export_excel')}
            </Button>
            <Button variant="primary" disabled={exporting !== null} onClick={() => void exportPdf()} data-export="pdf">
              <Icons.reports size={15} />
              {exporting === 'pdf' ? t('reports.exporting') : t('reports.export_pdf')}
            </Button>
            <Button variant="ghost" onClick={() => void reload()}>
              <Icons.refresh size={14} />
              {t('reports.refresh')}
            </Button>
          </>
        } />
      <div class="reports__body scroll-y">
        <div class="reports__stats">
          <StatCard label={t('reports.today_orders')} value={countText(stats?.today_orders)} icon={<Icons.bag size={20} />}
            tone="primary" hint={<StatHint arrow={delta.arrow} text={delta.text} />} hintPositive={delta.positive} />
          <StatCard label={t('reports.today_revenue')} value={<AmountText amount={localizeMoney(stats?.today_revenue_display, language)} />}
            icon={<Icons.wallet size={20} />} tone="success"
            hint={t('reports.yesterday', { value: localizeMoney(stats?.yesterday_revenue_display, language) })} />
          <StatCard label={t('reports.week_orders')} value={countText(stats?.week_orders)} icon={<Icons.reports size={20} />}
            tone="info" hint={localizeMoney(stats?.week_revenue_display, language)} />
          <StatCard label={t('reports.printing_now')} value={countText(stats?.printing_count)} icon={<Icons.printer size={20} />}
            tone="warning" hint={t('reports.ready_hint', { count: typeof stats?.ready_count === 'number' ? stats.ready_count : 0 })} />
        </div>
        <div class="reports__tables">
          <TableCard name="orders" title={t('reports.active_orders')} tone="info" count={orders.length} empty={t('reports.no_active')}
            headers={['th_order', 'th_customer', 'th_status', 'th_amount'].map((k) => t(`reports.${k}`))}
            rows={orders.slice(0, TABLE_LIMIT).map((o) => (
              <tr key={o.id}>
                <td class="bo-strong"><span class="unicode-bidi-isolate">{orderLabel(o)}</span></td>
                <td><span class="reports__customer truncate text-own-direction" dir="auto">{o.customer_name || '—'}</span></td>
                <td>{orderStatusLabel(o.status, language)}</td>
                <td class="bo-num">{orderTotalText(o, currency, language)}</td>
              </tr>
            ))} />
          <TableCard name="payments" title={t('payments.title')} tone="success" count={payments.length} empty={t('reports.no_payments')}
            headers={['th_order', 'th_amount', 'th_status', 'th_method'].map((k) => t(`reports.${k}`))}
            rows={payments.slice(0, TABLE_LIMIT).map((p) => (
              <tr key={p.id}>
                <td class="bo-strong"><span class="unicode-bidi-isolate">{p.order_number || '—'}</span></td>
                <td class="bo-num">{localizeMoney(p.amount_display, language)}</td>
                <td>{paymentStatusLabel(p.status, language)}</td>
                <td>{methodOf(p, language)}</td>
              </tr>
            ))} />
        </div>
      </div>
    </div>
  );
}
