import { useEffect, useState } from 'preact/hooks';
import { logoUrl, withoutScheme } from '../services/api';
import { openUrl } from '../services/host';
import { cx, type ExtraClass } from './classes';
import { initials } from './initials';
import { storedLanguageIsEnglish } from './stored_language';

type StoreIdentityProps = ExtraClass & {
  name?: string | null;
  logo?: string | null;
  shopUrl?: string | null;
  onShopUrlClick?: () => void;
  size?: 'sm' | 'lg';
};

export function shownStoreName(name: string | null | undefined): string {
  const trimmed = String(name ?? '').trim();
  if (trimmed !== '') return trimmed;
  return storedLanguageIsEnglish() ? 'Store' : 'المكتبة';
}

export function StoreIdentity({ name, logo, shopUrl, onShopUrlClick, size = 'sm', class: c1, className: c2 }: StoreIdentityProps) {
  const shown = shownStoreName(name);
  const src = logoUrl(logo ?? '');
  const [failed, setFailed] = useState(false);
  // A new logo address deserves a fresh try even after the previous one failed.
  useEffect(() => setFailed(false), [src]);

  const openShop = () => {
    if (onShopUrlClick) onShopUrlClick();
    else if (shopUrl) openUrl(shopUrl).catch(() => {});
  };

  return (
    <div class={cx('ui-store', size !== 'sm' && 'ui-store--lg', c1, c2)}>
      {src && !failed ? (
        <div class="ui-store__avatar ui-store__avatar--logo">
          <img src={src} alt="" onError={() => setFailed(true)} />
        </div>
      ) : (
        <div class="ui-store__avatar ui-store__avatar--initials" aria-hidden="true">
          {initials(shown)}
        </div>
      )}
      <div class="ui-store__text">
        <div class="ui-store__name truncate">{shown}</div>
        {shopUrl && (
          <button type="button" class="ui-link-button ui-store__link truncate" title={shopUrl} onClick={openShop}>
            {withoutScheme(shopUrl)}
          </button>
        )}
      </div>
    </div>
  );
}
