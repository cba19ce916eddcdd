// Opening the maker's site and the store's links in the default browser.
import { logoUrl, shopLink, withoutScheme } from './api';
import { siteBase } from './config';
import { openUrl } from './host';
import { shownText } from './record_readers';
import type { Store } from './record_types';

/** Opens an address; a refusal of the host changes nothing on screen. */
export function openQuietly(address: string): void {
  openUrl(address).catch(() => {});
}

/** The address of a page of the maker's site, such as "/terms". */
export function sitePage(path: string): string {
  return siteBase.replace(/\/+$/, '') + path;
}

export function openSitePage(path: string): void {
  openQuietly(sitePage(path));
}

/** What the store's identity block shows and does: the logo's address and the customer link. */
export function storeIdentityLinks(store: Pick<Store, 'logo_url' | 'slug' | 'customer_shop_path' | 'customer_shop_url'> | null | undefined) {
  const url = shopLink(store);
  return {
    logoSrc: logoUrl(store?.logo_url),
    shopUrl: url,
    shopText: url ? shownText(withoutScheme(url)) : undefined,
    shopTitle: url ? shownText(url) : undefined,
    onShopUrlClick: url ? () => openQuietly(url) : undefined,
  };
}
