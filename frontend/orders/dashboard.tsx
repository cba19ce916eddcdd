import { useEffect, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { shownText } from '../services/record_readers';
import { Link, useNavigate } from '../services/router';
import { useAuth } from '../services/session';
import { Card, EmptyState, Icons, PageHeader } from '../ui';
import { DashboardStats, LiveOrdersTable, useWide, type OrderSort } from './dashboard_parts';
import { OrderDialog } from './order_dialog';
import { OrderPanel } from './order_panel';
import { ORDERS_PATH } from './orders_list';
import { PRINTERS_PATH } from './printers_page';
import { useDashboard } from './use_dashboard';
import './orders.css';

export { DASHBOARD_RELOAD_MS } from './use_dashboard';

export const HOME_PATH = '/';

export function Dashboard() {
  const { me } = useAuth();
  const { t } = useLanguage();
  const navigate = useNavigate();
  const withPanel = useWide(1280);
  const [sort, setSort] = useState<OrderSort>({ key: 'time', dir: 'desc' });
  const { stats, orders, selected, selectedId, setSelectedId, error, loading, busy, act } = useDashboard();
  // Narrower than the side column: the chosen order opens in a dialog, which
  // closes when its order leaves the active list.
  const [dialogId, setDialogId] = useState<string | null>(null);
  const dialogShown = dialogId !== null && !withPanel && selected !== null && selectedId === dialogId;
  useEffect(() => {
    if (dialogId !== null && !dialogShown) setDialogId(null);
  }, [dialogId, dialogShown]);
  const choose = (id: string) => {
    setSelectedId(id);
    if (!withPanel) setDialogId(id);
  };

  if (loading) return <div class="page-fit"><EmptyState title={t('dashboard.loading')} /></div>;
  if (error !== null) {
    return (
      <div class="page-fit">
        <Card class="dashboard__error">{error}</Card>
      </div>
    );
  }

  const storeName = shownText(me?.store?.name) || t('common.store');
  const panel = {
    order: selected, storeName: shownText(me?.store?.name), busy,
    onPrint: () => act('dispatch'), onRetry: () => act('retry'), onReady: () => act('ready'), onHandover: () => act('handover'),
    onOpenPrinters: () => navigate(PRINTERS_PATH),
  };
  return (
    <div class="dashboard">
      <div class="dashboard__main">
        <PageHeader icon={<Icons.home size={22} />} title={t('dashboard.title')}
          description={`${t('dashboard.welcome')} ${storeName} — ${t('dashboard.overview')}`} />
        <DashboardStats stats={stats} />
        <Card class="dashboard__live">
          <div class="dashboard__live-head">
            <span class="dashboard__live-title">{t('dashboard.live_orders')}</span>
            <Link to={ORDERS_PATH} class="dashboard__view-all">{t('common.view_all')}</Link>
          </div>
          {orders.length === 0 ? (
            <EmptyState title={t('dashboard.no_active_orders')} />
          ) : (
            <LiveOrdersTable orders={orders} selectedId={selectedId} onSelect={choose} sort={sort} onSort={setSort} />
          )}
        </Card>
      </div>
      {withPanel && (
        <aside class="dashboard__side">
          <Card class="dashboard__panel">
            <OrderPanel {...panel} />
          </Card>
        </aside>
      )}
      {dialogShown && <OrderDialog {...panel} onClose={() => setDialogId(null)} />}
    </div>
  );
}
