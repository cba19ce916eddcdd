import { Fragment } from 'preact';
import { useLanguage } from '../i18n/language';
import { cx, type ExtraClass } from './classes';

export const LEGAL_PAGES = [
  { path: '/terms', key: 'legal.terms' },
  { path: '/privacy', key: 'legal.privacy' },
  { path: '/download', key: 'legal.download' },
] as const;

/** The site's legal pages; `onOpen` gets the page's path ("/terms"). */
export function LegalLinks({ onOpen, class: c1, className: c2 }: ExtraClass & { onOpen: (path: string) => void }) {
  const { t } = useLanguage();
  return (
    <nav class={cx('ui-legal', c1, c2)}>
      {LEGAL_PAGES.map((link, i) => (
        <Fragment key={link.path}>
          {i > 0 && (
            <span class="ui-legal__sep" aria-hidden="true">
              ·
            </span>
          )}
          <button type="button" class="ui-link-button ui-legal__link" onClick={() => onOpen(link.path)}>
            {t(link.key)}
          </button>
        </Fragment>
      ))}
    </nav>
  );
}
