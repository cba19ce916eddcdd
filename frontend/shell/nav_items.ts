import type { IconName } from '../ui';

import { ROUTES } from '../services/routes';

export { ROUTES };

export interface NavItem {
  path: string;
  key: string;
  icon: IconName;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { path: ROUTES.home, key: 'nav.home', icon: 'home' },
  { path: ROUTES.orders, key: 'nav.orders', icon: 'orders' },
  { path: ROUTES.queue, key: 'nav.queue', icon: 'queue' },
  { path: ROUTES.printers, key: 'nav.printers', icon: 'printer' },
  { path: ROUTES.payments, key: 'nav.payments', icon: 'payments' },
  { path: ROUTES.customers, key: 'nav.customers', icon: 'customers' },
  { path: ROUTES.pricing, key: 'nav.pricing', icon: 'pricing' },
  { path: ROUTES.reports, key: 'nav.reports', icon: 'reports' },
  { path: ROUTES.settings, key: 'nav.settings', icon: 'settings' },
];

/** An item is active only on its own path; home only on "/" itself. */
export function isNavActive(itemPath: string, currentPath: string): boolean {
  return itemPath === currentPath;
}
