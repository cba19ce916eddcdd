// What the preview shows where a PDF's frame goes: the frame once the bytes
// are there (inside the host they are fetched first), or why it is not.
import type { ComponentChildren } from 'preact';
import { useLanguage } from '../i18n/language';
import type { FramedDocument } from '../services/framed_document';
import { Icons } from '../ui';

export function PreviewFailed() {
  const { t } = useLanguage();
  return (
    <div class="doc-preview__failed">
      <span class="doc-preview__failed-icon">
        <Icons.file size={22} />
      </span>
      <div class="doc-preview__failed-title">{t('component.preview_failed')}</div>
      <div class="doc-preview__failed-hint">{t('component.preview_hint')}</div>
    </div>
  );
}

export function FramedPdf({ framed, frame }: { framed: FramedDocument; frame: (src: string) => ComponentChildren }) {
  const { t } = useLanguage();
  if (framed.state === 'shown') return <>{frame(framed.src)}</>;
  if (framed.state === 'loading') return <div class="doc-preview__none">{t('orders.loading')}</div>;
  return <PreviewFailed />;
}
