import type { ComponentType } from 'preact';
import { useLanguage } from '../i18n/language';
import { EmptyState, PageHeader } from '../ui/kit';
import { Icons, type IconName } from '../ui/icons';
import { Dashboard } from '../orders/dashboard';
import { CustomersPage } from '../back_office/customers_page';
import { PaymentReview } from '../back_office/payment_review';
import { PricingPage } from '../back_office/pricing_page';
import { ReportsPage } from '../back_office/reports_page';
import { SettingsPage } from '../settings/settings_page';
import { AccountPage } from '../account/account_page';
import { ROUTES } from './nav_items';
import { Redirect } from '../services/router';

// Screens land one by one; until a screen's module exists its route shows a placeholder.

function placeholder(titleKey: string, icon: IconName): ComponentType {
  return function Placeholder() {
    const { t } = useLanguage();
    return (
      <div class="page-fit" data-screen-placeholder={titleKey}>
        <PageHeader icon={Icons[icon]({ size: 22 })} title={t(titleKey)} />
        <EmptyState title={t('common.coming_soon')} />
      </div>
    );
  };
}

export const SCREENS: Record<string, ComponentType> = {
  [ROUTES.home]: Dashboard,
  [ROUTES.orders]: placeholder('nav.orders', 'orders'),
  [ROUTES.queue]: placeholder('nav.queue', 'queue'),
  [ROUTES.printers]: placeholder('nav.printers', 'printer'),
  [ROUTES.payments]: PaymentReview,
  [ROUTES.customers]: CustomersPage,
  [ROUTES.pricing]: PricingPage,
  [ROUTES.reports]: ReportsPage,
  [ROUTES.pickup]: placeholder('pickup.title', 'pickup'),
  [ROUTES.settings]: SettingsPage,
  [ROUTES.account]: AccountPage,
};

/** The screen of a guarded path; any other path goes home, replacing its history entry. */
export function ScreenRoute({ path }: { path: string }) {
  const Screen = SCREENS[path];
  if (!Screen) return <Redirect to={ROUTES.home} />;
  return <Screen />;
}
