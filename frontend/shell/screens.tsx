import type { ComponentType } from 'preact';
import { Dashboard } from '../orders/dashboard';
import { CustomersPage } from '../back_office/customers_page';
import { PaymentReview } from '../back_office/payment_review';
import { PricingPage } from '../back_office/pricing_page';
import { ReportsPage } from '../back_office/reports_page';
import { SettingsPage } from '../settings/settings_page';
import { AccountPage } from './account_page';
import { OrdersList } from '../orders/orders_list';
import { PickupDesk } from '../orders/pickup_desk';
import { PrintersPage } from '../orders/printers_page';
import { QueueBoard } from '../orders/queue_board';
import { ROUTES } from './nav_items';
import { Redirect } from '../services/router';

export const SCREENS: Record<string, ComponentType> = {
  [ROUTES.home]: Dashboard,
  [ROUTES.orders]: OrdersList,
  [ROUTES.queue]: QueueBoard,
  [ROUTES.printers]: PrintersPage,
  [ROUTES.payments]: PaymentReview,
  [ROUTES.customers]: CustomersPage,
  [ROUTES.pricing]: PricingPage,
  [ROUTES.reports]: ReportsPage,
  [ROUTES.pickup]: PickupDesk,
  [ROUTES.settings]: SettingsPage,
  [ROUTES.account]: AccountPage,
};

/** The screen of a guarded path; any other path goes home, replacing its history entry. */
export function ScreenRoute({ path }: { path: string }) {
  const Screen = SCREENS[path];
  if (!Screen) return <Redirect to={ROUTES.home} />;
  return <Screen />;
}
