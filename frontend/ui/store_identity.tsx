import { useEffect, useState } from 'preact/hooks';
import { cx, type ExtraClass } from './classes';
import { initials } from './initials';

type StoreIdentityProps = ExtraClass & {
  name?: string | null;
  /** Shown, and read for the initials, when the name is blank. */
  fallbackName: string;
  /** The logo's full address; none shows the initials. */
  logoSrc?: string | null;
  /** The store's customer link: its address, the text shown for it, and what a press does. */
  shopUrl?: string | null;
  shopText?: string;
  /** The link's tooltip; the address itself when not given. */
  shopTitle?: string;
  onShopUrlClick?: () => void;
  size?: 'sm' | 'lg';
};

export function shownStoreName(name: string | null | undefined, fallback: string): string {
  const trimmed = String(name ?? '').trim();
  return trimmed !== '' ? trimmed : fallback;
}

export function StoreIdentity(props: StoreIdentityProps) {
  const { name, fallbackName, logoSrc, shopUrl, shopText, shopTitle, onShopUrlClick, size = 'sm', class: c1, className: c2 } = props;
  const shown = shownStoreName(name, fallbackName);
  const src = logoSrc || null;
  const [failed, setFailed] = useState(false);
  // A new logo address deserves a fresh try even after the previous one failed.
  useEffect(() => setFailed(false), [src]);

  return (
    <div class={cx('ui-store', size !== 'sm' && 'ui-store--lg', c1, c2)}>
      {src && !failed ? (
        <div class="ui-store__avatar ui-store__avatar--logo">
          <img src={src} alt="" onError={() => setFailed(true)} />
        </div>
      ) : (
        <div class="ui-store__avatar ui-store__avatar--initials" aria-hidden="true">
          {initials(shown, fallbackName)}
        </div>
      )}
      <div class="ui-store__text">
        <div class="ui-store__name truncate">{shown}</div>
        {shopUrl && (
          <button type="button" class="ui-link-button ui-store__link truncate" title={shopTitle ?? shopUrl} onClick={() => onShopUrlClick?.()}>
            {shopText ?? shopUrl}
          </button>
        )}
      </div>
    </div>
  );
}
