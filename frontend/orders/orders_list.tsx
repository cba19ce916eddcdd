import { useMemo, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { Badge, Card, EmptyState, Icons, nextSort, PageHeader, type SortDir, SortHeader, StatChip } from '../ui';
import type { Order } from '../services/record_types';
import { orderNumberText, orderStatusLabel, orderStatusTone, orderTotalText, paymentStatusLabel } from '../services/display_texts';
import { FILTER_CHIPS, LIST_DEFAULT_DIR, listRows, type FilterId, type ListSortKey } from './orders_list_rules';
import { usePolledOrders } from './use_polled_orders';
import './counter.css';

export const ORDERS_PATH = '/orders';

export const ORDERS_RELOAD_MS = 20_000;

function OrderRow({ order }: { order: Order }) {
  const { t, language } = useLanguage();
  return (
    <tr data-order-id={order.id}>
      <td class="orders-list__number" title={t('orders.order')}><span class="unicode-bidi-isolate">{orderNumberText(order)}</span></td>
      <td class="orders-list__customer">
        <div class="truncate text-own-direction" dir="auto">{order.customer_name || '—'}</div>
        {order.customer_phone && <div class="orders-list__phone"><span class="unicode-bidi-isolate">{order.customer_phone}</span></div>}
      </td>
      <td><Badge tone={orderStatusTone(order.status)}>{orderStatusLabel(order.status, language)}</Badge></td>
      <td class="orders-list__payment">{paymentStatusLabel(order.payment_status, language)}</td>
      <td class="orders-list__amount">{orderTotalText(order, t('common.currency_omr'), language)}</td>
    </tr>
  );
}

export function OrdersList() {
  const { t, language } = useLanguage();
  const { orders, error, loading } = usePolledOrders(ORDERS_RELOAD_MS, t('orders.load_failed'));
  const [filter, setFilter] = useState<FilterId>('all');
  const [sort, setSort] = useState<{ key: ListSortKey; dir: SortDir }>({ key: 'order', dir: 'desc' });
  const rows = useMemo(() => listRows(orders, filter, sort.key, sort.dir, language), [orders, filter, sort, language]);

  const header = (key: ListSortKey, label: string) => (
    <SortHeader label={label} active={sort.key === key} dir={sort.dir}
      onClick={() => setSort(nextSort(sort.key, sort.dir, key, LIST_DEFAULT_DIR[key]))} />
  );

  let body;
  if (loading) body = <EmptyState title={t('orders.loading')} />;
  else if (error !== null) body = <EmptyState title={t('orders.load_failed')} detail={error} />;
  else if (rows.length === 0) body = <EmptyState title={t('orders.no_active_orders')} detail={t('orders.no_active_orders_detail')} />;
  else {
    body = (
      <div class="counter-table scroll-both">
        <table>
          <thead>
            <tr>
              {header('order', '#')}
              {header('customer', t('orders.customer'))}
              {header('status', t('dashboard.status'))}
              {header('payment', t('orders.payment'))}
              {header('amount', t('orders.amount'))}
            </tr>
          </thead>
          <tbody>{rows.map((o) => <OrderRow key={o.id} order={o} />)}</tbody>
        </table>
      </div>
    );
  }

  return (
    <div class="page-fit" data-screen="orders">
      <PageHeader icon={<Icons.orders size={22} />} title={t('orders.title')} description={t('orders.description')}
        actions={<StatChip value={rows.length} label={t('orders.title')} />}
        filters={
          <div class="filter-chips" role="group">
            {FILTER_CHIPS.map((chip) => (
              <button key={chip.id} type="button" class={`filter-chip${chip.id === filter ? ' filter-chip--on' : ''}`}
                aria-pressed={chip.id === filter} onClick={() => setFilter(chip.id)}>
                {t(chip.labelKey)}
              </button>
            ))}
          </div>
        } />
      <Card class="counter-card">{body}</Card>
    </div>
  );
}
