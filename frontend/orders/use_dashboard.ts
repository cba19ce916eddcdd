import { useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { failureText } from '../services/failure_text';
import { ApiClient } from '../services/api_client';
import { ORDERS_CHANGED_EVENT } from '../services/events';
import type { Order, Stats } from '../services/record_types';
import { useAuth } from '../services/session';
import { useLoaded } from '../services/use_loader';
import { useMounted } from '../services/use_mounted';
import { useToast } from '../ui';
import { keepSelection } from './dashboard_rules';
import { runOrderAction, type OrderActionName } from './run_order_action';

export const DASHBOARD_RELOAD_MS = 20_000;

const NO_ORDERS: Order[] = [];

// The dashboard's data: stats and active orders, reloaded every 20 s, on each
// orders-changed event and after an action; an answer is dropped once a
// later load's answer has been applied.
export function useDashboard() {
  const { token } = useAuth();
  const { t } = useLanguage();
  const { push } = useToast();
  const mounted = useMounted();
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const running = useRef(false);
  const selectedRef = useRef<string | null>(null);
  selectedRef.current = selectedId;

  const { value, error, loading, reload } = useLoaded({
    rule: 'newest-answer',
    read: () => (token ? Promise.all([ApiClient.stats(token), ApiClient.orders(token)]) : null),
    shape: ([s, list]) => ({ stats: s ?? null, orders: Array.isArray(list) ? (list as Order[]) : [] }),
    apply: ({ orders: rows }) => setSelectedId(keepSelection(rows, selectedRef.current)),
    failure: (err) => failureText(err, t('dashboard.load_failed')),
    restartOn: [token],
    everyMs: DASHBOARD_RELOAD_MS,
    onEvents: [ORDERS_CHANGED_EVENT],
  });
  const stats: Stats | null = value?.stats ?? null;
  const orders = value?.orders ?? NO_ORDERS;

  const selected = orders.find((o) => o.id === selectedId) ?? null;
  const act = (kind: OrderActionName) =>
    void runOrderAction(kind, {
      token, order: selected, running, setBusy, push, t, alive: mounted, reload,
    });

  return { stats, orders, selected, selectedId, setSelectedId, error, loading, busy, act };
}
