// What the preview shows where a document goes: the frame or the image once
// the bytes are there (inside the host they are fetched first), or why not.
import type { ComponentChildren } from 'preact';
import { useLanguage } from '../i18n/language';
import type { FramedDocument } from '../services/framed_document';
import { Icons } from '../ui';

// The hint names the types a preview can show: it is said only when the type
// was the reason, never for a document that could not be fetched.
export function PreviewFailed({ hint = true }: { hint?: boolean }) {
  const { t } = useLanguage();
  return (
    <div class="doc-preview__failed">
      <span class="doc-preview__failed-icon">
        <Icons.file size={22} />
      </span>
      <div class="doc-preview__failed-title">{t('component.preview_failed')}</div>
      {hint && <div class="doc-preview__failed-hint">{t('component.preview_hint')}</div>}
    </div>
  );
}

export function FramedPdf({ framed, frame }: { framed: FramedDocument; frame: (src: string) => ComponentChildren }) {
  const { t } = useLanguage();
  if (framed.state === 'shown') return <>{frame(framed.src)}</>;
  if (framed.state === 'loading') return <div class="doc-preview__none">{t('orders.loading')}</div>;
  return <PreviewFailed hint={framed.reason === 'type'} />;
}
