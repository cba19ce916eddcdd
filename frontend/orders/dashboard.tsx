import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { relativeTime, useLanguage } from '../i18n/language';
import { ApiClient } from '../services/api_client';
import type { Order, Stats } from '../services/records';
import { useAuth } from '../services/session';
import { useToast } from '../ui/toast';
import { localizeMoney, orderLabel, orderStatusLabel, orderStatusTone } from '../services/vocabulary';
import { Link, useNavigate } from '../services/router';
import { Badge, Card, EmptyState, Icons, PageHeader } from '../ui';
import { countText, deltaHint, keepSelection } from './dashboard_rules';
import { latestLoad } from './latest_load';
import { OrderPanel } from './order_panel';
import { runOrderAction, type OrderActionName } from './run_order_action';
import { SortHeader } from './sort_header';
import { DEFAULT_DIR, nextSort, serviceLabel, sortOrders, type SortDir, type SortKey } from './sorting';
import { AmountText, StatCard } from './stat_card';
import './orders.css';

export const DASHBOARD_RELOAD_MS = 20_000;
export const ORDERS_CHANGED_EVENT = 'nadr:orders-changed';

function failureText(err: unknown): string {
  const text = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
  return text.trim();
}

function useWide(minWidth: number): boolean {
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

function Hint({ arrow, text }: { arrow: string | null; text: string }) {
  return (
    <span class="stat-hint">
      {arrow && <span class="stat-hint__arrow">{arrow}</span>}
      <span>{text}</span>
    </span>
  );
}

export function Dashboard() {
  const { token, me } = useAuth();
  const { t, language } = useLanguage();
  const { push } = useToast();
  const navigate = useNavigate();
  const [stats, setStats] = useState<Stats | null>(null);
  const [orders, setOrders] = useState<Order[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [busy, setBusy] = useState(false);
  const [sort, setSort] = useState<{ key: SortKey; dir: SortDir }>({ key: 'time', dir: 'desc' });
  const withPanel = useWide(1280);

  const alive = useRef(true);
  const running = useRef(false);
  const loads = useRef(latestLoad());
  const selectedRef = useRef<string | null>(null);
  selectedRef.current = selectedId;

  const load = useCallback(async () => {
    if (!token) return;
    const isLatest = loads.current.start();
    try {
      const [s, list] = await Promise.all([ApiClient.stats(token), ApiClient.orders(token)]);
      if (!isLatest()) return;
      const rows = Array.isArray(list) ? (list as Order[]) : [];
      setStats(s ?? null);
      setOrders(rows);
      setSelectedId(keepSelection(rows, selectedRef.current));
      setError(null);
      setLoading(false);
    } catch (err) {
      if (!isLatest()) return;
      setError(failureText(err) || t('dashboard.load_failed'));
      setLoading(false);
    }
  }, [token, t]);

  const loadRef = useRef(load);
  loadRef.current = load;

  useEffect(() => {
    alive.current = true;
    const tracker = latestLoad();
    loads.current = tracker;
    void loadRef.current();
    const timer = setInterval(() => void loadRef.current(), DASHBOARD_RELOAD_MS);
    const onChanged = () => void loadRef.current();
    window.addEventListener(ORDERS_CHANGED_EVENT, onChanged);
    return () => {
      alive.current = false;
      tracker.stop();
      clearInterval(timer);
      window.removeEventListener(ORDERS_CHANGED_EVENT, onChanged);
    };
  }, [token]);

  const selected = orders.find((o) => o.id === selectedId) ?? null;
  const act = (kind: OrderActionName) =>
    void runOrderAction(kind, {
      token, order: selected, running, setBusy, push, t, alive: () => alive.current,
      reload: () => loadRef.current(),
    });

  const sorted = useMemo(() => sortOrders(orders, sort.key, sort.dir, t, language), [orders, sort, t, language]);

  if (loading) return <div class="page-fit"><EmptyState title={t('dashboard.loading')} /></div>;
  if (error !== null) {
    return (
      <div class="page-fit">
        <Card class="dashboard__error">{error}</Card>
      </div>
    );
  }

  const storeName = me?.store?.name || t('common.store');
  const delta = deltaHint(stats?.orders_delta_percent, t('dashboard.percent_yesterday'));
  const revenue = typeof stats?.today_revenue_display === 'string' ? stats.today_revenue_display : '—';
  const header = (key: SortKey, label: string, className?: string) => (
    <SortHeader label={label} active={sort.key === key} dir={sort.dir} className={className}
      onClick={() => setSort(nextSort(sort.key, sort.dir, key, DEFAULT_DIR[key]))} />
  );

  return (
    <div class="dashboard">
      <div class="dashboard__main">
        <PageHeader icon={<Icons.home size={22} />} title={t('dashboard.title')}
          description={`${t('dashboard.welcome')} ${storeName} — ${t('dashboard.overview')}`} />
        <div class="dashboard__stats">
          <StatCard label={t('dashboard.today_orders')} value={countText(stats?.today_orders)} icon={<Icons.bag size={20} />}
            hint={<Hint arrow={delta.arrow} text={delta.text} />} hintPositive={delta.positive} />
          <StatCard label={t('dashboard.today_revenue')} value={<AmountText amount={localizeMoney(revenue, language)} />}
            icon={<Icons.wallet size={20} />} tone="success" hint={<Hint arrow="↑" text={t('dashboard.compared_yesterday')} />} hintPositive />
          <StatCard label={t('dashboard.printing')} value={countText(stats?.printing_count)} icon={<Icons.printer size={20} />}
            tone="info" hint={t('dashboard.printing_hint')} />
          <StatCard label={t('dashboard.ready')} value={countText(stats?.ready_count)} icon={<Icons.tag size={20} />}
            tone="warning" hint={t('dashboard.ready_hint')} />
        </div>
        <Card class="dashboard__live">
          <div class="dashboard__live-head">
            <span class="dashboard__live-title">{t('dashboard.live_orders')}</span>
            <Link to="/orders" class="dashboard__view-all">{t('common.view_all')}</Link>
          </div>
          {orders.length === 0 ? (
            <EmptyState title={t('dashboard.no_active_orders')} />
          ) : (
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
                    <tr key={o.id} class={o.id === selectedId ? 'is-selected' : undefined} onClick={() => setSelectedId(o.id)} data-order-id={o.id}>
                      <td class="dashboard__col-order unicode-bidi-isolate" title={t('dashboard.order_number')}>{orderLabel(o)}</td>
                      <td class="dashboard__customer">{o.customer_name || '—'}</td>
                      <td class="dashboard__col-phone dashboard__secondary"><span class="unicode-bidi-isolate">{o.customer_phone || '—'}</span></td>
                      <td class="dashboard__col-service dashboard__secondary">{serviceLabel(o, t)}</td>
                      <td><Badge tone={orderStatusTone(o.status)}>{orderStatusLabel(o.status, language)}</Badge></td>
                      <td class="dashboard__time">{relativeTime(o.created_at, t, language)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
        </Card>
      </div>
      {withPanel && (
        <aside class="dashboard__side">
          <Card class="dashboard__panel">
            <OrderPanel order={selected} storeName={me?.store?.name} busy={busy}
              onPrint={() => act('dispatch')} onRetry={() => act('retry')} onReady={() => act('ready')} onHandover={() => act('handover')}
              onOpenPrinters={() => navigate('/printers')} />
          </Card>
        </aside>
      )}
    </div>
  );
}
