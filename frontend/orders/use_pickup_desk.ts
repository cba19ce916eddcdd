// The pickup desk's data: the orders it searches (loaded at once, again on a
// search and after a handover; an answer is dropped once a later load's
// answer has been applied) and the handover of one row, busy per order.
import { useMemo, useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { ApiClient, asList } from '../services/api_client';
import { failureText } from '../services/failure_text';
import type { Order } from '../services/record_types';
import { useAuth } from '../services/session';
import { useLoader } from '../services/use_loader';
import { useMounted } from '../services/use_mounted';
import { useToast } from '../ui';
import { handoverCalls, readAgainIfUnanswered } from './handover';
import { pickupAction, pickupResults } from './pickup_rules';

export function usePickupDesk() {
  const { token } = useAuth();
  const { t } = useLanguage();
  const { push } = useToast();
  const [query, setQuery] = useState('');
  const [orders, setOrders] = useState<Order[]>([]);
  const [error, setError] = useState<string | null>(null);
  // Per order, so one row's request never frees another row's button.
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  // Orders paid at this desk whose handover has not gone through yet.
  const [paidHere, setPaidHere] = useState<ReadonlySet<string>>(new Set());
  const running = useRef(new Set<string>());
  const shown = useMounted();

  // A search the operator asks for (announced) clears the error at once and
  // toasts its failure; the desk's own loads do neither.
  const { reload: load, running: loading } = useLoader<unknown, boolean>({
    rule: 'newest-answer',
    read: () => (token ? ApiClient.orders(token) : null),
    start: (announce) => {
      if (announce) setError(null);
    },
    apply: (answer) => {
      setOrders(asList<Order>(answer));
      setError(null);
    },
    fail: (err, announce) => {
      const text = failureText(err, t('pickup.search_failed'));
      setError(text);
      setOrders([]);
      if (announce) push({ title: text, tone: 'danger', osNotify: false });
    },
    restartOn: [token],
  });

  const mark = (id: string, on: boolean) => {
    if (on) running.current.add(id);
    else running.current.delete(id);
    if (shown()) setBusy(new Set(running.current));
  };
  const rememberPaid = (id: string, paid: boolean) =>
    setPaidHere((prev) => {
      const next = new Set(prev);
      if (paid) next.add(id);
      else next.delete(id);
      return next;
    });

  const collect = async (order: Order, payFirst: boolean) => {
    const id = order.id;
    if (!token || running.current.has(id)) return;
    mark(id, true);
    try {
      for (const call of handoverCalls(token, id, payFirst)) {
        await call.run();
        if (call.step === 'pay') rememberPaid(id, true);
      }
      rememberPaid(id, false);
      push({ title: t(payFirst ? 'pickup.paid_collected_ok' : 'pickup.collected_ok'), tone: 'success', osNotify: false });
      if (shown()) void load(true);
    } catch (err) {
      push({ title: failureText(err, t(payFirst ? 'pickup.pay_collect_failed' : 'pickup.collect_failed')), tone: 'danger', osNotify: false });
      const again = readAgainIfUnanswered(err, shown, () => load(false));
      if (again) await again;
    } finally {
      mark(id, false);
    }
  };

  const results = useMemo(() => pickupResults(orders, query), [orders, query]);
  const actionOf = (order: Order) => pickupAction(order, paidHere);

  return { token, query, setQuery, results, error, loading, busy, actionOf, collect, search: () => void load(true) };
}
