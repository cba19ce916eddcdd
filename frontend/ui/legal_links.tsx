import { Fragment } from 'preact';
import { siteBase } from '../services/api';
import { openUrl } from '../services/host';
import { useLanguage } from '../i18n/language';
import { cx, type ExtraClass } from './classes';

const LINKS = [
  { path: '/terms', key: 'legal.terms' },
  { path: '/privacy', key: 'legal.privacy' },
  { path: '/download', key: 'legal.download' },
] as const;

export function legalAddress(path: string): string {
  return siteBase.replace(/\/+$/, '') + path;
}

export function LegalLinks({ class: c1, className: c2 }: ExtraClass) {
  const { t } = useLanguage();
  return (
    <nav class={cx('ui-legal', c1, c2)}>
      {LINKS.map((link, i) => (
        <Fragment key={link.path}>
          {i > 0 && (
            <span class="ui-legal__sep" aria-hidden="true">
              ·
            </span>
          )}
          <button type="button" class="ui-link-button ui-legal__link" onClick={() => openUrl(legalAddress(link.path)).catch(() => {})}>
            {t(link.key)}
          </button>
        </Fragment>
      ))}
    </nav>
  );
}
