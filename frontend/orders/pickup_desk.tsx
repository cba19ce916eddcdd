import { useEffect, useRef } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import type { Order } from '../services/record_types';
import { Badge, Button, Card, EmptyState, Icons, PageHeader, TextInput } from '../ui';
import { orderStatusLabel, orderStatusTone } from '../services/display_texts';
import { pickupNumber, type PickupAction } from './pickup_rules';
import { usePickupDesk } from './use_pickup_desk';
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
  const { t } = useLanguage();
  const { token, query, setQuery, results, error, loading, busy, actionOf, collect, search } = usePickupDesk();
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => field.current?.focus(), [token]);

  let body;
  if (error !== null) body = <EmptyState title={t('pickup.error_title')} detail={error} />;
  else if (results.length === 0) body = <EmptyState title={t(loading ? 'pickup.loading' : 'pickup.empty_title')} detail={t('pickup.empty_detail')} />;
  else {
    body = (
      <ul class="pickup-list scroll-y">
        {results.map((o) => {
          const action = actionOf(o);
          return (
            <PickupRow key={o.id} order={o} action={action} busy={busy.has(o.id)}
              onCollect={() => void collect(o, false)} onPayCollect={() => void collect(o, true)} />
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
        search();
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
