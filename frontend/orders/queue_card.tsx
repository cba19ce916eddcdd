import { Fragment } from 'preact';
import { useLanguage } from '../i18n/language';
import type { Order } from '../services/record_types';
import { isPaid, orderLabel, orderStatusLabel, orderStatusTone, paymentStatusLabel } from '../services/display_texts';
import { Badge, Card, FileName, Icons } from '../ui';
import { cardDetail, fileTypeCode, firstItem, type Stage } from './queue_rules';

export function QueueCard({ order, active }: { order: Order; active: boolean }) {
  const { t, language } = useLanguage();
  const filename = firstItem(order)?.filename || null;
  const code = fileTypeCode(filename);
  const label = orderLabel(order);
  const [who, ...rest] = cardDetail(order, t, language);
  return (
    <div class={`queue-card${active ? ' queue-card--active' : ''}`} data-order-id={order.id}>
      <span class={`queue-card__code${code === 'PDF' ? ' queue-card__code--pdf' : ''}`}>{code}</span>
      <div class="queue-card__body">
        <div class="queue-card__top">
          {filename ? <FileName name={filename} class="queue-card__title" />
            : <span class="queue-card__title truncate unicode-bidi-isolate">{label}</span>}
          <span class="queue-card__number unicode-bidi-isolate">{label}</span>
        </div>
        <div class="queue-card__detail ui-name-line">
          {/* each part isolated, so a Latin name in Arabic text (or the reverse) keeps its place;
              the name is cut at its own end */}
          <bdi class="ui-name-line__name">{who}</bdi>
          {rest.length > 0 && (
            <span class="ui-name-line__rest">{rest.map((part, i) => <Fragment key={i}>{' · '}<bdi>{part}</bdi></Fragment>)}</span>
          )}
        </div>
        <div class="queue-card__badges">
          <Badge tone={orderStatusTone(order.status)}>{orderStatusLabel(order.status, language)}</Badge>
          <Badge tone={isPaid(order.payment_status) ? 'success' : 'warning'}>{paymentStatusLabel(order.payment_status, language)}</Badge>
        </div>
        {active && (
          <div class="queue-card__progress">
            <div class="progress-track" role="progressbar" aria-label={t('queue.printing_progress')}>
              <div class="progress-track__bar animate-progress" />
            </div>
            <span class="queue-card__caption">{t('queue.printing_progress')}</span>
          </div>
        )}
      </div>
    </div>
  );
}

export function StageColumn({ stage, orders }: { stage: Stage; orders: Order[] }) {
  const { t } = useLanguage();
  const StageIcon = Icons[stage.icon];
  return (
    <Card class={`queue-stage queue-stage--${stage.tone}`} data-stage={stage.id}>
      <div class="queue-stage__head">
        <span class="queue-stage__accent" aria-hidden="true" />
        <span class="queue-stage__icon"><StageIcon size={16} /></span>
        <div class="queue-stage__titles">
          <div class="queue-stage__title">{t(stage.titleKey)}</div>
          <div class="queue-stage__subtitle">{t(stage.subtitleKey)}</div>
        </div>
        <Badge tone={stage.tone}>{orders.length}</Badge>
      </div>
      {orders.length === 0 ? (
        <div class="queue-stage__empty">
          <span class="queue-stage__empty-icon"><Icons.check size={16} /></span>
          <span>{t('queue.empty_stage')}</span>
        </div>
      ) : (
        <div class="queue-stage__list scroll-y">
          {orders.map((o) => <QueueCard key={o.id} order={o} active={stage.active} />)}
        </div>
      )}
    </Card>
  );
}
