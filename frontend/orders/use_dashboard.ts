import { useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { failureText } from '../services/failure_text';
import { ApiClient } from '../services/api_client';
import { ORDERS_CHANGED_EVENT } from '../services/events';
import type { Order, Stats } from '../services/records';
import { useAuth } from '../services/session';
import { useLoader } from '../services/use_loader';
import { useMounted } from '../services/use_mounted';
import { useToast } from '../ui';
import { keepSelection } from './dashboard_rules';
import { runOrderAction, type OrderActionName } from './run_order_action';

export const DASHBOARD_RELOAD_MS = 20_000;

// The dashboard's data: stats and active orders, reloaded every 20 s, on each
// orders-changed event and after an action; an answer is dropped once a
// later load's answer has been applied.
export function useDashboard() {
  const { token } = useAuth();
  const { t } = useLanguage();
  const { push } = useToast();
  const mounted = useMounted();
  const [stats, setStats] = useState<Stats | null>(null);
  const [orders, setOrders] = useState<Order[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [busy, setBusy] = useState(false);

  const running = useRef(false);
  const selectedRef = useRef<string | null>(null);
  selectedRef.current = selectedId;

  const { reload } = useLoader({
    rule: 'newest-answer',
    read: () => (token ? Promise.all([ApiClient.stats(token), ApiClient.orders(token)]) : null),
    apply: ([s, list]) => {
      const rows = Array.isArray(list) ? (list as Order[]) : [];
      setStats(s ?? null);
      setOrders(rows);
      setSelectedId(keepSelection(rows, selectedRef.current));
      setError(null);
      setLoading(false);
    },
    fail: (err) => {
      setError(failureText(err, t('dashboard.load_failed')));
      setLoading(false);
    },
    restartOn: [token],
    everyMs: DASHBOARD_RELOAD_MS,
    onEvents: [ORDERS_CHANGED_EVENT],
  });

  const selected = orders.find((o) => o.id === selectedId) ?? null;
  const act = (kind: OrderActionName) =>
    void runOrderAction(kind, {
      token, order: selected, running, setBusy, push, t, alive: mounted, reload,
    });

  return { stats, orders, selected, selectedId, setSelectedId, error, loading, busy, act };
}
