import type { ComponentChildren } from 'preact';
import { useLanguage } from '../i18n/language';
import type { Order, OrderItem } from '../services/record_types';
import {
  colorModeLabel, finishingNames, isPaid, orderStatusLabel, orderStatusTone, paymentMethodLabel, paymentStatusLabel, sidesLabel,
} from '../services/display_texts';
import { Badge, Button, FileName, type IconName, Icons } from '../ui';
import { duplexText, formatOrderTime, showsPageRange } from './order_rules';
import { finishingList, orientationLabelKey } from './preview_rules';
import type { PreviewMode } from './use_order_preview';

export function DetailRow({ icon, label, children }: { icon: IconName; label: string; children: ComponentChildren }) {
  const RowIcon = Icons[icon];
  return (
    <div class="detail-row">
      <span class="detail-row__label">
        <RowIcon size={15} />
        {label}
      </span>
      <span class="detail-row__value">{children}</span>
    </div>
  );
}

// A note may be long: it is read whole, in its own direction, in a box that
// scrolls, rather than one line that loses its end.
function NotesRow({ label, notes }: { label: string; notes: string }) {
  return (
    <div class="detail-row detail-row--notes">
      <span class="detail-row__label">
        <Icons.orders size={15} />
        {label}
      </span>
      <div class="order-panel__notes scroll-y" dir="auto" tabIndex={0}>{notes}</div>
    </div>
  );
}

export function OrderFacts({ order }: { order: Order }) {
  const { t, language } = useLanguage();
  const paid = isPaid(order.payment_status);
  return (
    <>
      <div class="order-panel__customer">
        <span class="order-panel__avatar"><Icons.user size={18} /></span>
        <div>
          <div class="order-panel__caption">{t('order_detail.customer_name')}</div>
          <div class="order-panel__name text-own-direction" dir="auto">{order.customer_name || '—'}</div>
        </div>
      </div>
      <div class="order-panel__rows">
        <DetailRow icon="phone" label={t('order_detail.phone')}>
          {order.customer_phone ? (
            <a class="order-panel__phone unicode-bidi-isolate" href={`tel:${order.customer_phone}`}>{order.customer_phone}</a>
          ) : '—'}
        </DetailRow>
        <DetailRow icon="file" label={t('order_detail.order_status')}>
          <Badge tone={orderStatusTone(order.status)}>{orderStatusLabel(order.status, language)}</Badge>
        </DetailRow>
        <DetailRow icon="checkCircle" label={t('order_detail.payment_status')}>
          <span class={`order-panel__pay ${paid ? 'order-panel__pay--paid' : 'order-panel__pay--due'}`}>
            {paid && <Icons.check size={12} />}
            {paymentStatusLabel(order.payment_status, language)}
          </span>
        </DetailRow>
        <DetailRow icon="payments" label={t('order_detail.payment_method')}>{paymentMethodLabel(order.payment_method, language)}</DetailRow>
        <DetailRow icon="clock" label={t('order_detail.order_time')}>{formatOrderTime(order.created_at, language, t)}</DetailRow>
        {order.notes ? <NotesRow label={t('order_detail.notes')} notes={order.notes} /> : null}
      </div>
    </>
  );
}

export function ItemSection({ item, heading, busy, onPreview }: { item: OrderItem; heading: string; busy: boolean; onPreview?: () => void }) {
  const { t, language } = useLanguage();
  const finishing = finishingList(item.finishing);
  return (
    <section class="order-panel__item">
      <h3 class="order-panel__item-title">{heading}</h3>
      <DetailRow icon="file" label={t('order_detail.file_name')}>
        {item.filename ? <FileName name={item.filename} class="order-panel__file" /> : '—'}
        {item.file_url && (
          <Button variant="secondary" class="order-panel__preview" title={t('order_detail.preview')} disabled={busy} onClick={onPreview}>
            <Icons.eye size={14} />
            {t('order_detail.preview')}
          </Button>
        )}
      </DetailRow>
      <DetailRow icon="pages" label={t('order_detail.page_count')}>
        {item.page_count !== null && item.page_count !== undefined ? `${item.page_count} ${t('order_detail.pages')}` : '—'}
      </DetailRow>
      <DetailRow icon="copies" label={t('order_detail.copies')}>{item.copies ?? 1}</DetailRow>
      <DetailRow icon="color" label={t('order_detail.color')}>{colorModeLabel(item.color_mode, language)}</DetailRow>
      <DetailRow icon="pages" label={t('order_detail.paper_size')}>
        <span class="unicode-bidi-isolate">{item.paper_size || 'A4'}</span>
      </DetailRow>
      <DetailRow icon="duplex" label={t('order_detail.duplex')}>
        {duplexText(item.sides, t, (s) => sidesLabel(s, language))}
      </DetailRow>
      <DetailRow icon="pages" label={t('order_detail.orientation')}>{t(orientationLabelKey(item.orientation))}</DetailRow>
      {showsPageRange(item.page_range) && (
        <DetailRow icon="pages" label={t('order_detail.page_range')}>
          <span class="unicode-bidi-isolate">{item.page_range}</span>
        </DetailRow>
      )}
      {finishing.length > 0 && (
        <DetailRow icon="staple" label={t('order_detail.finishing')}>{finishingNames(finishing, language)}</DetailRow>
      )}
    </section>
  );
}

type PreviewFooterProps = {
  mode: PreviewMode;
  index: number;
  count: number;
  busy: boolean;
  onStep: (by: number) => void;
  onClose: () => void;
  onConfirm: () => void;
};

/** The preview's buttons: paging between files, then close, or cancel and confirm the print. */
export function PreviewFooter({ mode, index, count, busy, onStep, onClose, onConfirm }: PreviewFooterProps) {
  const { t } = useLanguage();
  const nav = count > 1 && (
    <div class="order-panel__nav">
      <Button variant="secondary" class="ui-btn--compact" disabled={index === 0 || busy} onClick={() => onStep(-1)}>
        {t('order_detail.previous')}
      </Button>
      <span class="order-panel__position">
        {index + 1} / {count}
      </span>
      <Button variant="secondary" class="ui-btn--compact" disabled={index >= count - 1 || busy} onClick={() => onStep(1)}>
        {t('order_detail.next')}
      </Button>
    </div>
  );
  if (mode === 'view') {
    return (
      <>
        {nav}
        <Button variant="secondary" disabled={busy} onClick={onClose}>{t('order_detail.close')}</Button>
      </>
    );
  }
  return (
    <>
      {nav}
      <Button variant="secondary" disabled={busy} onClick={onClose}>{t('order_detail.cancel')}</Button>
      <Button disabled={busy} onClick={onConfirm}>
        <Icons.printer size={16} />
        {busy ? '...' : t(mode === 'retry' ? 'order_detail.confirm_retry' : 'order_detail.confirm_print')}
      </Button>
    </>
  );
}
