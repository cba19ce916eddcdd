import { useEffect, useMemo, useState } from 'preact/hooks';
import { relativeTime, useLanguage } from '../i18n/language';
import type { Order, Stats } from '../services/record_types';
import { localizeMoney, orderLabel, orderStatusLabel, orderStatusTone } from '../services/display_texts';
import { AmountText, Badge, Icons, nextSort, type SortDir, SortHeader, StatCard, StatHint } from '../ui';
import { countText, deltaHint } from '../services/figure_texts';
import { DEFAULT_DIR, serviceLabel, sortOrders, type SortKey } from './dashboard_sort';

export function useWide(minWidth: number): boolean {
  const query = `(min-width: ${minWidth}px)`;
  const get = () => (typeof window.matchMedia === 'function' ? window.matchMedia(query).matches : window.innerWidth >= minWidth);
  const [wide, setWide] = useState(get);
  useEffect(() => {
    const update = () => setWide(get());
    window.addEventListener('resize', update);
    return () => window.removeEventListener('resize', update);
  }, [query]);
  return wide;
}

export function DashboardStats({ stats }: { stats: Stats | null }) {
  const { t, language } = useLanguage();
  const delta = deltaHint(stats?.orders_delta_percent, t('dashboard.percent_yesterday'));
  const revenue = typeof stats?.today_revenue_display === 'string' ? stats.today_revenue_display : '—';
  return (
    <div class="dashboard__stats">
      <StatCard label={t('dashboard.today_orders')} value={countText(stats?.today_orders)} icon={<Icons.bag size={20} />}
        hint={<StatHint arrow={delta.arrow} text={delta.text} />} hintPositive={delta.positive} />
      <StatCard label={t('dashboard.today_revenue')} value={<AmountText amount={localizeMoney(revenue, language)} />}
        icon={<Icons.wallet size={20} />} tone="success" hint={<StatHint arrow="↑" text={t('dashboard.compared_yesterday')} />} hintPositive />
      <StatCard label={t('dashboard.printing')} value={countText(stats?.printing_count)} icon={<Icons.printer size={20} />}
        tone="info" hint={t('dashboard.printing_hint')} />
      <StatCard label={t('dashboard.ready')} value={countText(stats?.ready_count)} icon={<Icons.tag size={20} />}
        tone="warning" hint={t('dashboard.ready_hint')} />
    </div>
  );
}

export interface OrderSort {
  key: SortKey;
  dir: SortDir;
}

type LiveOrdersProps = {
  orders: Order[];
  selectedId: string | null;
  onSelect: (id: string) => void;
  sort: OrderSort;
  onSort: (sort: OrderSort) => void;
};

// A row is chosen by Enter or Space as well as by a click; it keeps the
// focus, so that a dialog opened from it can give the focus back.
function chooseByKey(e: KeyboardEvent, choose: () => void) {
  if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
  e.preventDefault();
  choose();
}

export function LiveOrdersTable({ orders, selectedId, onSelect, sort, onSort: setSort }: LiveOrdersProps) {
  const { t, language } = useLanguage();
  const sorted = useMemo(() => sortOrders(orders, sort.key, sort.dir, t, language), [orders, sort, t, language]);
  const header = (key: SortKey, label: string, className?: string) => (
    <SortHeader label={label} active={sort.key === key} dir={sort.dir} className={className}
      onClick={() => setSort(nextSort(sort.key, sort.dir, key, DEFAULT_DIR[key]))} />
  );
  return (
    <div class="dashboard__table scroll-y">
      <table>
        <thead>
          <tr>
            {header('order', '#', 'dashboard__col-order')}
            {header('customer', t('dashboard.customer_name'))}
            {header('phone', t('dashboard.phone'), 'dashboard__col-phone')}
            {header('service', t('dashboard.service'), 'dashboard__col-service')}
            {header('status', t('dashboard.status'))}
            {header('time', t('dashboard.order_time'))}
          </tr>
        </thead>
        <tbody>
          {sorted.map((o) => (
            <tr key={o.id} class={o.id === selectedId ? 'is-selected' : undefined} data-order-id={o.id} tabIndex={0}
              onClick={() => onSelect(o.id)} onKeyDown={(e) => chooseByKey(e, () => onSelect(o.id))}>
              <td class="dashboard__col-order unicode-bidi-isolate" title={t('dashboard.order_number')}>{orderLabel(o)}</td>
              <td class="dashboard__customer"><div class="dashboard__name text-own-direction" dir="auto">{o.customer_name || '—'}</div></td>
              <td class="dashboard__col-phone dashboard__secondary"><span class="unicode-bidi-isolate">{o.customer_phone || '—'}</span></td>
              <td class="dashboard__col-service dashboard__secondary">{serviceLabel(o, t)}</td>
              <td><Badge tone={orderStatusTone(o.status)}>{orderStatusLabel(o.status, language)}</Badge></td>
              <td class="dashboard__time">{relativeTime(o.created_at, t, language)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
