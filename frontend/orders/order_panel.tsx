import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { listPrinters } from '../print_agent/agent';
import type { Order, OrderItem } from '../services/records';
import {
  colorModeLabel, finishingNames, isPaid, orderLabel, orderStatusLabel, orderStatusTone, orderTotalText,
  paymentMethodLabel, paymentStatusLabel, sidesLabel,
} from '../services/vocabulary';
import { Badge, Button, EmptyState, Icons, type IconName } from '../ui';
import { DocumentPreview } from './document_preview';
import { actionButtonLook, clampIndex, duplexText, firstFileIndex, formatOrderTime, orderItems, primaryOrderAction, showsPageRange } from './order_rules';
import { finishingList, orientationLabelKey } from './preview_rules';

export interface OrderPanelProps {
  order: Order | null | undefined;
  storeName?: string | null;
  busy: boolean;
  onPrint: () => void;
  onRetry: () => void;
  onReady: () => void;
  onHandover: () => void;
  // the printers page; the host screen owns the router
  onOpenPrinters?: () => void;
}

type PreviewMode = 'view' | 'print' | 'retry';

function DetailRow({ icon, label, children }: { icon: IconName; label: string; children: ComponentChildren }) {
  const Icon = Icons[icon];
  return (
    <div class="detail-row">
      <span class="detail-row__label">
        <Icon size={15} />
        {label}
      </span>
      <span class="detail-row__value">{children}</span>
    </div>
  );
}

// The printer count for the shown order; null until known. An answer for an
// order that is no longer shown, or after the panel has gone, is dropped.
function usePrinterCount(orderId: string | null): number | null {
  const [count, setCount] = useState<number | null>(null);
  useEffect(() => {
    setCount(null);
    if (orderId === null) return undefined;
    let current = true;
    listPrinters().then(
      (list) => current && setCount(list.length),
      () => current && setCount(0),
    );
    return () => {
      current = false;
    };
  }, [orderId]);
  return count;
}

function ItemSection({ item, heading, busy, onPreview }: { item: OrderItem; heading: string; busy: boolean; onPreview?: () => void }) {
  const { t, language } = useLanguage();
  const finishing = finishingList(item.finishing);
  return (
    <section class="order-panel__item">
      <h3 class="order-panel__item-title">{heading}</h3>
      <DetailRow icon="file" label={t('order_detail.file_name')}>
        <span class="order-panel__file unicode-bidi-isolate" title={item.filename ?? undefined}>
          {item.filename || '—'}
        </span>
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

export function OrderPanel({ order, storeName, busy, onPrint, onRetry, onReady, onHandover, onOpenPrinters }: OrderPanelProps) {
  const { t, language } = useLanguage();
  const orderId = order ? String(order.id) : null;
  const printerCount = usePrinterCount(orderId);
  // The preview belongs to one order: another order starts closed on its first file.
  const [state, setState] = useState<{ orderId: string | null; open: boolean; index: number; mode: PreviewMode }>(
    { orderId, open: false, index: 0, mode: 'view' },
  );
  const preview = state.orderId === orderId ? state : { orderId, open: false, index: 0, mode: 'view' as PreviewMode };
  const setPreview = (next: (p: typeof preview) => Partial<typeof preview>) =>
    setState((prev) => {
      const base = prev.orderId === orderId ? prev : { orderId, open: false, index: 0, mode: 'view' as PreviewMode };
      return { ...base, ...next(base), orderId };
    });

  if (!order) {
    return (
      <div class="order-panel order-panel--empty">
        <EmptyState title={t('order_detail.select_order')} detail={`${t('order_detail.from_table')} ${storeName || t('common.store')}`} />
      </div>
    );
  }

  const items = orderItems(order);
  const action = primaryOrderAction(order, t);
  const look = action ? actionButtonLook(action, printerCount, busy, t) : null;
  const paid = isPaid(order.payment_status);
  const openPreview = (index: number, mode: PreviewMode) => setPreview(() => ({ open: true, index: clampIndex(index, items.length), mode }));
  const closePreview = () => {
    if (!busy) setPreview(() => ({ open: false }));
  };

  const press = () => {
    if (!action || busy) return;
    if (action.kind === 'print' || action.kind === 'retry') {
      if (look?.noPrinter) {
        onOpenPrinters?.();
        return;
      }
      openPreview(firstFileIndex(items), action.kind);
    } else if (action.kind === 'ready') onReady();
    else onHandover();
  };

  const confirm = () => {
    if (busy) return;
    const mode = preview.mode;
    setPreview(() => ({ open: false }));
    if (mode === 'retry') onRetry();
    else onPrint();
  };

  const item = items[preview.index];
  const nav = items.length > 1 && (
    <div class="order-panel__nav">
      <Button variant="secondary" class="ui-btn--compact" disabled={preview.index === 0 || busy}
        onClick={() => setPreview((p) => ({ index: clampIndex(p.index - 1, items.length) }))}>
        {t('order_detail.previous')}
      </Button>
      <span class="order-panel__position">
        {preview.index + 1} / {items.length}
      </span>
      <Button variant="secondary" class="ui-btn--compact" disabled={preview.index >= items.length - 1 || busy}
        onClick={() => setPreview((p) => ({ index: clampIndex(p.index + 1, items.length) }))}>
        {t('order_detail.next')}
      </Button>
    </div>
  );
  const footer =
    preview.mode === 'view' ? (
      <>
        {nav}
        <Button variant="secondary" disabled={busy} onClick={closePreview}>{t('order_detail.close')}</Button>
      </>
    ) : (
      <>
        {nav}
        <Button variant="secondary" disabled={busy} onClick={closePreview}>{t('order_detail.cancel')}</Button>
        <Button disabled={busy} onClick={confirm}>
          <Icons.printer size={16} />
          {busy ? '...' : t(preview.mode === 'retry' ? 'order_detail.confirm_retry' : 'order_detail.confirm_print')}
        </Button>
      </>
    );
  const ActionIcon = look ? Icons[look.icon] : null;

  return (
    <div class="order-panel">
      <div class="order-panel__header">
        <h2 class="order-panel__title">{t('order_detail.title')}</h2>
        <span class="order-panel__label unicode-bidi-isolate">{orderLabel(order)}</span>
      </div>
      <div class="order-panel__body scroll-y">
        <div class="order-panel__customer">
          <span class="order-panel__avatar"><Icons.user size={18} /></span>
          <div>
            <div class="order-panel__caption">{t('order_detail.customer_name')}</div>
            <div class="order-panel__name">{order.customer_name || '—'}</div>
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
          {order.notes ? <DetailRow icon="orders" label={t('order_detail.notes')}>{order.notes}</DetailRow> : null}
        </div>
        {items.length === 0 ? (
          <p class="order-panel__no-files">{t('order_detail.no_files')}</p>
        ) : (
          items.map((it, i) => (
            <ItemSection key={i} item={it} busy={busy} onPreview={() => openPreview(i, 'view')}
              heading={items.length > 1 ? `${t('order_detail.file')} ${i + 1}` : t('order_detail.order_details')} />
          ))
        )}
      </div>
      <div class="order-panel__footer">
        <div class="order-panel__total">
          <span>{t('order_detail.total_price')}</span>
          <span class="order-panel__amount">{orderTotalText(order, t('common.currency_omr'), language)}</span>
        </div>
        {look && ActionIcon && (
          <Button variant={look.variant === 'success' ? 'primary' : look.variant}
            class={`order-panel__action${look.variant === 'success' ? ' order-panel__action--success' : ''}`}
            disabled={busy} onClick={press}>
            <ActionIcon size={16} />
            {look.text}
          </Button>
        )}
      </div>
      <DocumentPreview
        open={preview.open}
        onClose={closePreview}
        title={item?.filename || t('component.file_preview')}
        src={item?.file_url ?? null}
        mime={item?.mime_type ?? null}
        printOptions={item ? {
          paper_size: item.paper_size, color_mode: item.color_mode, orientation: item.orientation, sides: item.sides,
          page_range: item.page_range, copies: item.copies, page_count: item.page_count, finishing: item.finishing,
        } : null}
        footer={footer}
      />
    </div>
  );
}
