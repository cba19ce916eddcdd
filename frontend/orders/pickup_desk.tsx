import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { isNoAnswerFailure } from '../services/api';
import { ApiClient, asList } from '../services/api_client';
import type { Order } from '../services/record_types';
import { useAuth } from '../services/session';
import { useLoader } from '../services/use_loader';
import { useMounted } from '../services/use_mounted';
import { Badge, Button, Card, EmptyState, Icons, PageHeader, TextInput, useToast } from '../ui';
import { orderStatusLabel, orderStatusTone } from '../services/display_texts';
import { failureText } from '../services/failure_text';
import { pickupAction, pickupNumber, pickupResults, type PickupAction } from './pickup_rules';
import './counter.css';

export const PICKUP_PATH = '/pickup';

interface RowProps {
  order: Order;
  action: PickupAction;
  busy: boolean;
  onCollect: () => void;
  onPayCollect: () => void;
}

function PickupRow({ order, action, busy, onCollect, onPayCollect }: RowProps) {
  const { t, language } = useLanguage();
  return (
    <li class="pickup-row" data-order-id={order.id}>
      <div class="pickup-row__lead">
        <div class="pickup-row__number"><span class="unicode-bidi-isolate">{pickupNumber(order)}</span></div>
        <div class="pickup-row__who ui-name-line">
          <bdi class="ui-name-line__name">{order.customer_name || '—'}</bdi>
          <span class="ui-name-line__rest">{' · '}<span class="unicode-bidi-isolate">{order.customer_phone ?? ''}</span></span>
        </div>
      </div>
      <div class="pickup-row__end">
        <Badge tone={orderStatusTone(order.status)}>{orderStatusLabel(order.status, language)}</Badge>
        {action === 'collect' && (
          <Button variant="primary" disabled={busy} onClick={onCollect}>{busy ? '...' : t('pickup.collect_btn')}</Button>
        )}
        {action === 'pay_collect' && (
          <Button variant="secondary" disabled={busy} onClick={onPayCollect}>{busy ? '...' : t('pickup.pay_collect_btn')}</Button>
        )}
      </div>
    </li>
  );
}

export function PickupDesk() {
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
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => field.current?.focus(), [token]);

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

  const handOver = async (order: Order, payFirst: boolean) => {
    const id = order.id;
    if (!token || running.current.has(id)) return;
    mark(id, true);
    try {
      if (payFirst) {
        await ApiClient.payInStore(token, id, 'cash');
        rememberPaid(id, true);
      }
      await ApiClient.markCollected(token, id);
      rememberPaid(id, false);
      push({ title: t(payFirst ? 'pickup.paid_collected_ok' : 'pickup.collected_ok'), tone: 'success', osNotify: false });
      if (shown()) void load(true);
    } catch (err) {
      push({ title: failureText(err, t(payFirst ? 'pickup.pay_collect_failed' : 'pickup.collect_failed')), tone: 'danger', osNotify: false });
      // Without an answer the payment or the handover may have gone through:
      // the row is read again before its button is offered again, so that a
      // second press does not meet "already paid".
      if (isNoAnswerFailure(err) && shown()) await load(false);
    } finally {
      mark(id, false);
    }
  };

  const results = useMemo(() => pickupResults(orders, query), [orders, query]);

  let body;
  if (error !== null) body = <EmptyState title={t('pickup.error_title')} detail={error} />;
  else if (results.length === 0) body = <EmptyState title={t(loading ? 'pickup.loading' : 'pickup.empty_title')} detail={t('pickup.empty_detail')} />;
  else {
    body = (
      <ul class="pickup-list scroll-y">
        {results.map((o) => {
          const action = pickupAction(o, paidHere);
          return (
            <PickupRow key={o.id} order={o} action={action} busy={busy.has(o.id)}
              onCollect={() => void handOver(o, false)} onPayCollect={() => void handOver(o, true)} />
          );
        })}
      </ul>
    );
  }

  return (
    <div class="page-fit" data-screen="pickup">
      <PageHeader icon={<Icons.pickup size={22} />} title={t('pickup.title')} description={t('pickup.description')} />
      <form class="pickup-search" onSubmit={(e) => {
        e.preventDefault();
        void load(true);
      }}>
        <div class="pickup-search__field">
          <span class="pickup-search__icon"><Icons.search size={15} /></span>
          <TextInput ref={field} value={query} placeholder={t('pickup.search_placeholder')}
            onInput={(e) => setQuery((e.currentTarget as HTMLInputElement).value)} />
        </div>
        <Button type="submit" disabled={loading}>{loading ? '...' : t('pickup.search_btn')}</Button>
      </form>
      <Card class="counter-card">{body}</Card>
    </div>
  );
}
