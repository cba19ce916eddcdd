import type { ComponentType } from 'preact';
import { useLanguage } from '../i18n/language';
import { EmptyState, PageHeader } from '../ui/kit';
import { Icons, type IconName } from '../ui/icons';
import { Dashboard } from '../orders/dashboard';
import { AccountPage } from '../account/account_page';
import { ROUTES } from './nav_items';
import { Redirect } from '../services/router';

// Screens land one by one; until a screen's module exists its route shows a placeholder.

function placeholder(titleKey: string, icon: IconName): ComponentType {
  return function Placeholder() {
    const { t, language } = useLanguage();
    return (
      <div class="page-fit" data-screen-placeholder={titleKey}>
        <PageHeader icon={Icons[icon]({ size: 22 })} title={t(titleKey)} />
        <EmptyState title={language === 'en' ? 'Coming soon' : 'قريباً'} />
      </div>
    );
  };
}

export const SCREENS: Record<string, ComponentType> = {
  [ROUTES.home]: Dashboard,
  [ROUTES.orders]: placeholder('nav.orders', 'orders'),
  [ROUTES.queue]: placeholder('nav.queue', 'queue'),
  [ROUTES.printers]: placeholder('nav.printers', 'printer'),
  [ROUTES.payments]: placeholder('nav.payments', 'payments'),
  [ROUTES.customers]: placeholder('nav.customers', 'customers'),
  [ROUTES.pricing]: placeholder('nav.pricing', 'pricing'),
  [ROUTES.reports]: placeholder('nav.reports', 'reports'),
  [ROUTES.pickup]: placeholder('pickup.title', 'pickup'),
  [ROUTES.settings]: placeholder('nav.settings', 'settings'),
  [ROUTES.account]: AccountPage,
};

/** The screen of a guarded path; any other path goes home, replacing its history entry. */
export function ScreenRoute({ path }: { path: string }) {
  const Screen = SCREENS[path];
  if (!Screen) return <Redirect to={ROUTES.home} />;
  return <Screen />;
}
