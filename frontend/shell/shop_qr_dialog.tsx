import { useEffect, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { withoutScheme } from '../services/site_links';
import { shownText } from '../services/record_readers';
import { openUrl } from '../services/host';
import { useLoader } from '../services/use_loader';
import { Button, Modal } from '../ui';
import { qrPngDataUrl } from './qr_image';

interface ShopQrDialogProps {
  url: string;
  storeName?: string | null;
  open: boolean;
  onClose: () => void;
}

/** The store's customer link as a QR code for customers to scan. */
export function ShopQrDialog({ url, storeName, open, onClose }: ShopQrDialogProps) {
  const { t } = useLanguage();
  const [image, setImage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useLoader({
    rule: 'latest-start',
    reset: () => {
      setImage(null);
      setFailure(null);
    },
    read: () => (open && url ? qrPngDataUrl(url) : null),
    apply: setImage,
    fail: () => setFailure(t('component.qr_failed')),
    restartOn: [open, url],
  });

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, onClose]);

  if (!open) return null;
  const title = (storeName ?? '').trim() || t('component.customer_link');
  const openLink = () => openUrl(url).catch(() => {});

  return (
    <Modal class="shop-qr" onBackdropClick={onClose}>
      <div class="shop-qr__panel" role="dialog" aria-modal="true" aria-labelledby="shop-qr-title">
        <h2 id="shop-qr-title" class="shop-qr__title">
          {title}
        </h2>
        <button type="button" class="shop-qr__link" dir="ltr" title={t('component.open_browser')} onClick={openLink}>
          {shownText(withoutScheme(url))}
        </button>
        <div class="shop-qr__code">
          {image ? (
            <img src={image} width={240} height={240} alt={t('component.qr_code')} />
          ) : (
            <div class="shop-qr__placeholder">{failure ?? '…'}</div>
          )}
        </div>
        <p class="shop-qr__hint">{t('component.scan_hint')}</p>
        <div class="shop-qr__actions">
          <Button variant="secondary" onClick={openLink}>
            {t('component.open_browser')}
          </Button>
          <Button variant="secondary" onClick={onClose}>
            {t('component.close')}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
