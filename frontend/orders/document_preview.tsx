import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { useFramedDocument } from '../services/framed_document';
import { Button, FileName, Icons, Modal } from '../ui';
import { FramedPdf, PreviewFailed } from './framed_pdf';
import { PrintResultView } from './print_result_view';
import { isPreviewable, isWebDocumentAddress, previewKind, type PrintOptions } from './preview_rules';

export interface DocumentPreviewProps {
  open: boolean;
  onClose: () => void;
  title: string;
  src?: string | null;
  mime?: string | null;
  footer?: ComponentChildren;
  printOptions?: PrintOptions | null;
}

export const PRINT_OPEN_GUARD_MS = 5_000;
export const PRINT_CLOSED_GUARD_MS = 800;

// While the viewer's own print dialog is up (and shortly after), an Escape
// or a click meant for that dialog must not close the preview behind it.
function usePrintGuard(open: boolean, onClose: () => void) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (!open) return undefined;
    let guardUntil = 0;
    const extend = (ms: number) => {
      guardUntil = Math.max(guardUntil, Date.now() + ms);
    };
    const before = () => extend(PRINT_OPEN_GUARD_MS);
    const after = () => extend(PRINT_CLOSED_GUARD_MS);
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      if (Date.now() < guardUntil) {
        e.preventDefault();
        e.stopImmediatePropagation();
        return;
      }
      close.current();
    };
    const onPress = (e: Event) => {
      if (Date.now() < guardUntil) e.stopImmediatePropagation();
    };
    window.addEventListener('beforeprint', before);
    window.addEventListener('afterprint', after);
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('pointerdown', onPress, true);
    return () => {
      window.removeEventListener('beforeprint', before);
      window.removeEventListener('afterprint', after);
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('pointerdown', onPress, true);
    };
  }, [open]);
}

export function DocumentPreview({ open, onClose, title, src, mime, footer, printOptions }: DocumentPreviewProps) {
  const { t } = useLanguage();
  const [tab, setTab] = useState<'doc' | 'result'>(printOptions ? 'result' : 'doc');
  useEffect(() => {
    if (open) setTab(printOptions ? 'result' : 'doc');
    // every opening and every new file start on the tab the options decide
  }, [open, src]);
  usePrintGuard(open, onClose);
  const shown = !!src && isWebDocumentAddress(src) && isPreviewable(title, mime);
  const kind = shown ? previewKind(title, mime) : 'none';
  // Images too come through the host, never loaded by the web view from their address.
  const framed = useFramedDocument(open && kind !== 'none' ? src! : null, kind === 'image' ? 'image' : 'document');
  if (!open) return null;

  const tabs = !!printOptions && shown;
  const simulated = tabs && tab === 'result';

  let body: ComponentChildren;
  if (simulated && src) body = <PrintResultView title={title} src={src} pdf={kind === 'pdf'} framed={framed} options={printOptions!} />;
  else if (src && kind === 'pdf') body = <FramedPdf framed={framed} frame={(doc) => <iframe class="doc-preview__frame" src={doc} title={title} />} />;
  else if (src && kind === 'image') body = (
    <FramedPdf framed={framed} frame={(image) => (
      <div class="doc-preview__image scroll-y">
        <img src={image} alt={title} />
      </div>
    )} />
  );
  else if (src) body = <PreviewFailed />;
  else body = <div class="doc-preview__none">{t('component.no_file')}</div>;

  return (
    <Modal class="doc-preview">
      <div class="doc-preview__panel" role="dialog" aria-modal="true" aria-labelledby="file-preview-title" onClick={(e) => e.stopPropagation()}>
        <div class="doc-preview__header">
          <span class="doc-preview__tile">
            <Icons.eye size={16} />
          </span>
          <h2 id="file-preview-title" class="doc-preview__title" title={title}>
            <FileName name={title} />
          </h2>
          {tabs && (
            <div class="doc-preview__tabs" role="tablist" aria-labelledby="file-preview-title">
              {(['doc', 'result'] as const).map((name) => (
                <button
                  key={name}
                  type="button"
                  role="tab"
                  aria-selected={tab === name}
                  class={`doc-preview__tab${tab === name ? ' doc-preview__tab--on' : ''}`}
                  onClick={() => setTab(name)}
                >
                  {t(name === 'doc' ? 'component.source_tab' : 'component.result_tab')}
                </button>
              ))}
            </div>
          )}
          <button type="button" class="doc-preview__close" aria-label={t('component.close')} onClick={onClose}>
            <Icons.x size={18} />
          </button>
        </div>
        <div class="doc-preview__body">{body}</div>
        <div class="doc-preview__footer">
          {footer ?? (
            <Button variant="secondary" onClick={onClose}>
              {t('component.close')}
            </Button>
          )}
        </div>
      </div>
    </Modal>
  );
}
