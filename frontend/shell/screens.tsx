import type { ComponentType } from 'preact';
import { useLanguage } from '../i18n/language';
import { useAuth } from '../services/session';
import { Button, EmptyState, PageHeader } from '../ui/kit';
import { Icons, type IconName } from '../ui/icons';
import { Dashboard } from '../orders/dashboard';
import { OrdersList } from '../counter/orders_list';
import { PickupDesk } from '../counter/pickup_desk';
import { PrintersPage } from '../counter/printers_page';
import { QueueBoard } from '../counter/queue_board';
import { ROUTES } from './nav_items';
import { Redirect, useNavigate } from '../services/router';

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

/** Until the account page lands, its place still offers the way out of the session. */
function AccountPlaceholder() {
  const { t, language } = useLanguage();
  const { logout } = useAuth();
  const navigate = useNavigate();
  const signOut = () => {
    logout();
    navigate(ROUTES.login, { replace: true });
  };
  return (
    <div class="page-fit" data-screen-placeholder="library.title">
      <PageHeader
        icon={Icons.user({ size: 22 })}
        title={t('library.title')}
        actions={
          <Button variant="danger" onClick={signOut}>
            {Icons.logout({ size: 14 })}
            {t('library.logout_btn')}
          </Button>
        }
      />
      <EmptyState title={language === 'en' ? 'Coming soon' : 'قريباً'} />
    </div>
  );
}

export const SCREENS: Record<string, ComponentType> = {
  [ROUTES.home]: Dashboard,
  [ROUTES.orders]: OrdersList,
  [ROUTES.queue]: QueueBoard,
  [ROUTES.printers]: PrintersPage,
  [ROUTES.payments]: placeholder('nav.payments', 'payments'),
  [ROUTES.customers]: placeholder('nav.customers', 'customers'),
  [ROUTES.pricing]: placeholder('nav.pricing', 'pricing'),
  [ROUTES.reports]: placeholder('nav.reports', 'reports'),
  [ROUTES.pickup]: PickupDesk,
  [ROUTES.settings]: placeholder('nav.settings', 'settings'),
  [ROUTES.account]: AccountPlaceholder,
};

/** The screen of a guarded path; any other path goes home, replacing its history entry. */
export function ScreenRoute({ path }: { path: string }) {
  const Screen = SCREENS[path];
  if (!Screen) return <Redirect to={ROUTES.home} />;
  return <Screen />;
}
