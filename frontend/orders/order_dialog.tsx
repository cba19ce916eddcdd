import { useEffect, useRef } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { Modal, topLayer } from '../ui';
import { OrderPanel, type OrderPanelProps } from './order_panel';

/**
 * The order panel in a dialog, for windows too narrow for the dashboard's
 * side column. Escape closes it only while it is the topmost dialog: over it
 * the document preview takes Escape for itself. The key is looked at before
 * the preview's own handler (both listen in the capture phase, this one
 * first), since the preview may be gone by the time the key bubbles up.
 */
export function OrderDialog({ onClose, ...panel }: OrderPanelProps & { onClose: () => void }) {
  const { t } = useLanguage();
  const ref = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const own = ref.current;
      if (e.key !== 'Escape' || !own || !topLayer()?.contains(own)) return;
      e.preventDefault();
      close.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  return (
    <Modal class="order-dialog">
      <div ref={ref} class="order-dialog__panel" role="dialog" aria-modal="true" aria-label={t('order_detail.title')}>
        <OrderPanel {...panel} onClose={onClose} />
      </div>
    </Modal>
  );
}
