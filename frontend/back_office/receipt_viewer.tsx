// The receipt beside the facts. Receipts are files customers uploaded: only
// web addresses are shown, images as images, PDFs in the web view's own
// viewer inside a frame that has no script bridge (the host gives it to the
// top frame only) and no reach into the page; inside the host the frame shows
// the fetched bytes, never the address itself.
import type { JSX } from 'preact';
import { useLanguage } from '../i18n/language';
import { useFramedDocument, type FramedDocument } from '../services/framed_document';
import { isInHost, openUrl } from '../services/host';
import { FileName } from '../ui';
import { frameSandbox, receiptAddress } from './receipt_rules';

export interface ReceiptViewerProps {
  address: string | null;
  filename: string | null | undefined;
  pdf: boolean;
}

// The sandbox is the one of the receipt's own address. Inside the host the
// frame holds an object address of the page typed as a PDF or an image, so
// what fills it is the web view's own document for that type (the PDF viewer
// itself runs in an origin of its own); never markup of the sender's.
function ReceiptFrame({ framed, address, title }: { framed: FramedDocument; address: string; title: string }) {
  const { t } = useLanguage();
  if (framed.state === 'loading') return <div class="receipt-viewer__none">{t('payments.loading')}</div>;
  if (framed.state === 'failed') return <div class="receipt-viewer__none">{t('component.preview_failed')}</div>;
  return <iframe class="receipt-viewer__frame" src={framed.src} title={title}
    sandbox={frameSandbox(address, window.location.origin)} referrerpolicy="no-referrer" />;
}

export function ReceiptViewer({ address, filename, pdf }: ReceiptViewerProps) {
  const { t } = useLanguage();
  const safe = receiptAddress(address);
  const framed = useFramedDocument(pdf ? safe : null);
  const openOutside = (e: JSX.TargetedMouseEvent<HTMLAnchorElement>) => {
    if (!safe || !isInHost()) return;
    e.preventDefault();
    openUrl(safe).catch(() => {
      // the opener refused the address: nothing else to do from here
    });
  };
  return (
    <div class="receipt-viewer">
      <div class="receipt-viewer__bar">
        {filename ? <FileName name={filename} class="receipt-viewer__name" />
          : <span class="receipt-viewer__name truncate">{t('payment_review.no_receipt')}</span>}
        {safe && (
          <a class="receipt-viewer__link" href={safe} target="_blank" rel="noopener noreferrer" onClick={openOutside}>
            {t('payment_review.download')}
          </a>
        )}
      </div>
      <div class="receipt-viewer__body scroll-y">
        {!safe ? (
          <div class="receipt-viewer__none">{t('payment_review.nothing_to_show')}</div>
        ) : pdf ? (
          <ReceiptFrame framed={framed} address={safe} title={filename || t('payment_review.receipt_alt')} />
        ) : (
          <img class="receipt-viewer__image" src={safe} alt={t('payment_review.receipt_alt')} referrerpolicy="no-referrer" />
        )}
      </div>
    </div>
  );
}
