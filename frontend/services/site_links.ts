// The store's links on the maker's site, and opening them in the default browser.
import { apiBase, siteBase } from './config';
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

const nonBlank = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

const siteHost = new URL(siteBase).host;

/**
 * `siteBase` followed by a path of the site. A path that does not begin with
 * "/" would run on into the address's authority ("@other.host/..."), so it
 * gets one; the parsed result is checked as well, so that no text of the
 * back end can make a shop link that leaves the site.
 */
function onSite(path: string): string | null {
  const link = path === '' || path.startsWith('/') ? `${siteBase}${path}` : `${siteBase}/${path}`;
  try {
    const parsed = new URL(link);
    return parsed.host === siteHost && parsed.username === '' && parsed.password === '' ? link : null;
  } catch {
    return null;
  }
}

/** The store's public shop address on the site, or none; the host of `customer_shop_url` is never used. */
export function shopLink(store: Pick<Store, 'slug' | 'customer_shop_path' | 'customer_shop_url'> | null | undefined): string | null {
  if (!store) return null;
  if (nonBlank(store.slug)) return onSite(`/${store.slug}`);
  const path = store.customer_shop_path;
  if (typeof path === 'string' && path.startsWith('/')) return onSite(path);
  const url = store.customer_shop_url;
  if (!nonBlank(url)) return null;
  let pathname: string;
  try {
    pathname = new URL(url).pathname;
  } catch {
    // An address that is not one has no path to take; shown as it is, it
    // would send the customer to whatever host it names.
    return null;
  }
  return onSite(pathname.replace(/\/+$/, ''));
}

export function withoutScheme(address: string | null | undefined): string {
  if (!address) return '';
  return address.replace(/^https?:\/\//i, '').replace(/\/+$/, '');
}

/** The store's logo address; the platform's own brand images never stand in for one. */
export function logoUrl(raw: string | null | undefined): string | null {
  const url = (raw ?? '').trim();
  if (!url) return null;
  if (url.includes('/brand/kalvo-') || /kalvo-icon\.png|kalvo-logo\.png/i.test(url)) return null;
  if (/^(https?:\/\/|data:)/i.test(url)) return url;
  if (url.startsWith('/')) return `${apiBase}${url}`;
  return `${apiBase}/${url}`;
}
