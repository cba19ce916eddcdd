import { useLanguage } from '../i18n/language';
import type { Order } from '../services/record_types';
import { orderLabel, orderTotalText } from '../services/display_texts';
import { Button, EmptyState, Icons } from '../ui';
import { DocumentPreview } from './document_preview';
import { ItemSection, OrderFacts, PreviewFooter } from './order_panel_parts';
import { actionButtonLook, firstFileIndex, orderItems, primaryOrderAction } from './order_rules';
import { useOrderPreview, usePrinterCount } from './use_order_preview';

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
  // given when the panel is shown in a dialog: its close button
  onClose?: () => void;
}

export function OrderPanel({ order, storeName, busy, onPrint, onRetry, onReady, onHandover, onOpenPrinters, onClose }: OrderPanelProps) {
  const { t, language } = useLanguage();
  const orderId = order ? String(order.id) : null;
  const printerCount = usePrinterCount(orderId);
  const items = order ? orderItems(order) : [];
  const { preview, open, close, step } = useOrderPreview(orderId, items.length);

  if (!order) {
    return (
      <div class="order-panel order-panel--empty">
        <EmptyState title={t('order_detail.select_order')} detail={`${t('order_detail.from_table')} ${storeName || t('common.store')}`} />
      </div>
    );
  }

  const action = primaryOrderAction(order, t);
  const look = action ? actionButtonLook(action, printerCount, busy, t) : null;
  const closePreview = () => {
    if (!busy) close();
  };

  const press = () => {
    if (!action || busy) return;
    if (action.kind === 'print' || action.kind === 'retry') {
      if (look?.noPrinter) {
        onOpenPrinters?.();
        return;
      }
      open(firstFileIndex(items), action.kind);
    } else if (action.kind === 'ready') onReady();
    else onHandover();
  };

  const confirm = () => {
    if (busy) return;
    const mode = preview.mode;
    close();
    if (mode === 'retry') onRetry();
    else onPrint();
  };

  const item = items[preview.index];
  const ActionIcon = look ? Icons[look.icon] : null;

  return (
    <div class="order-panel">
      <div class="order-panel__header">
        <h2 class="order-panel__title">{t('order_detail.title')}</h2>
        <span class="order-panel__end">
          <span class="order-panel__label unicode-bidi-isolate">{orderLabel(order)}</span>
          {onClose && (
            <button type="button" class="order-panel__close" aria-label={t('order_detail.close')} title={t('order_detail.close')} onClick={onClose}>
              <Icons.x size={18} />
            </button>
          )}
        </span>
      </div>
      <div class="order-panel__body scroll-y">
        <OrderFacts order={order} />
        {items.length === 0 ? (
          <p class="order-panel__no-files">{t('order_detail.no_files')}</p>
        ) : (
          items.map((it, i) => (
            <ItemSection key={i} item={it} busy={busy} onPreview={() => open(i, 'view')}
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
        footer={<PreviewFooter mode={preview.mode} index={preview.index} count={items.length} busy={busy}
          onStep={step} onClose={closePreview} onConfirm={confirm} />}
      />
    </div>
  );
}
