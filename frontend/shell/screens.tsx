// Every screen behind the device guard, in the sidebar's order: its path
// (which the screen's own module names), its component and, when the sidebar
// lists it, its dictionary key and icon. A new screen is one row here, its
// folder and its dictionary keys.
import type { ComponentType } from 'preact';
import { CustomersPage, CUSTOMERS_PATH } from '../back_office/customers_page';
import { PaymentReview, PAYMENTS_PATH } from '../back_office/payment_review';
import { PricingPage, PRICING_PATH } from '../back_office/pricing_page';
import { ReportsPage, REPORTS_PATH } from '../back_office/reports_page';
import { Dashboard, HOME_PATH } from '../orders/dashboard';
import { OrdersList, ORDERS_PATH } from '../orders/orders_list';
import { PickupDesk, PICKUP_PATH } from '../orders/pickup_desk';
import { PrintersPage, PRINTERS_PATH } from '../orders/printers_page';
import { QueueBoard, QUEUE_PATH } from '../orders/queue_board';
import { Redirect } from '../services/router';
import { SettingsPage, SETTINGS_PATH } from '../settings/settings_page';
import type { IconName } from '../ui';
import { AccountPage, ACCOUNT_PATH } from './account_page';

export interface NavItem {
  key: string;
  icon: IconName;
}

export interface Screen {
  path: string;
  component: ComponentType;
  nav?: NavItem;
}

export const SCREENS: readonly Screen[] = [
  { path: HOME_PATH, component: Dashboard, nav: { key: 'nav.home', icon: 'home' } },
  { path: ORDERS_PATH, component: OrdersList, nav: { key: 'nav.orders', icon: 'orders' } },
  { path: QUEUE_PATH, component: QueueBoard, nav: { key: 'nav.queue', icon: 'queue' } },
  { path: PRINTERS_PATH, component: PrintersPage, nav: { key: 'nav.printers', icon: 'printer' } },
  { path: PAYMENTS_PATH, component: PaymentReview, nav: { key: 'nav.payments', icon: 'payments' } },
  { path: CUSTOMERS_PATH, component: CustomersPage, nav: { key: 'nav.customers', icon: 'customers' } },
  { path: PRICING_PATH, component: PricingPage, nav: { key: 'nav.pricing', icon: 'pricing' } },
  { path: REPORTS_PATH, component: ReportsPage, nav: { key: 'nav.reports', icon: 'reports' } },
  { path: PICKUP_PATH, component: PickupDesk },
  { path: SETTINGS_PATH, component: SettingsPage, nav: { key: 'nav.settings', icon: 'settings' } },
  { path: ACCOUNT_PATH, component: AccountPage },
];

/** The sidebar's items: the screens that have one, in the table's order. */
export const NAV_ITEMS = SCREENS.flatMap((screen) => (screen.nav ? [{ path: screen.path, ...screen.nav }] : []));

/** An item is active only on its own path; home only on "/" itself. */
export function isNavActive(itemPath: string, currentPath: string): boolean {
  return itemPath === currentPath;
}

/** The screen of a guarded path; any other path goes home, replacing its history entry. */
export function ScreenRoute({ path }: { path: string }) {
  const Screen = SCREENS.find((screen) => screen.path === path)?.component;
  if (!Screen) return <Redirect to={HOME_PATH} />;
  return <Screen />;
}
