import { useLanguage } from '../i18n/language';
import { useChannelUp } from '../print_agent/channel_state';
import { useConnection } from '../services/connection';
import { shownText } from '../services/record_readers';
import { useAuth } from '../services/session';
import { storeIdentityLinks } from '../services/site_links';
import { cx, Icons, initials, NotificationCenter, PulseDot, StoreIdentity } from '../ui';
import { ACCOUNT_PATH } from './account_page';
import { isNavActive, NAV_ITEMS } from './screens';
import { Link, useLocation, useNavigate } from '../services/router';

const nonBlank = (v: string | null | undefined): v is string => typeof v === 'string' && v.trim() !== '';

/** The text of the connection line; "checking" reads as offline until the first answer. */
export function connectionLineText(online: boolean, storeName: string | null | undefined, t: (key: string) => string): string {
  if (!online) return t('status.offline');
  return nonBlank(storeName) ? `${t('status.online')} — ${storeName.trim()}` : t('status.online');
}

// Online means the back end answers and the device's realtime channel is up:
// with the channel down no print job reaches this computer.
function ConnectionLine() {
  const monitorOnline = useConnection().online;
  const channelUp = useChannelUp();
  const online = monitorOnline && channelUp;
  const { me } = useAuth();
  const { t } = useLanguage();
  const text = connectionLineText(online, shownText(me?.store?.name), t);
  return (
    <div class={cx('conn-line', online ? 'conn-line--online' : 'conn-line--offline')} aria-label={text} role="status">
      <PulseDot class="conn-line__dot" pulse={online} aria-hidden="true" />
      <span class="conn-line__text truncate">{text}</span>
    </div>
  );
}

function AccountButton() {
  const { me } = useAuth();
  const { t } = useLanguage();
  const navigate = useNavigate();
  const current = useLocation() === ACCOUNT_PATH;
  const deviceName = me?.device?.name;
  const storeName = shownText(me?.store?.name);
  const avatar = nonBlank(deviceName) ? initials(deviceName, 'D') : nonBlank(storeName) ? initials(storeName, 'D') : 'D';
  return (
    <button
      type="button"
      class={cx('account-btn', current && 'account-btn--current')}
      aria-label={t('library.title')}
      aria-current={current ? 'page' : undefined}
      onClick={() => navigate(ACCOUNT_PATH)}
    >
      <span class="account-btn__avatar" aria-hidden="true">
        {avatar}
      </span>
      <span class="account-btn__text">
        <span class="account-btn__name truncate">
          {nonBlank(deviceName) ? deviceName : nonBlank(storeName) ? storeName : t('common.device')}
        </span>
        <span class="account-btn__store truncate">{nonBlank(storeName) ? storeName : t('common.store')}</span>
      </span>
      <span class="account-btn__chevron"><Icons.chevron size={16} /></span>
    </button>
  );
}

export function Sidebar() {
  const { me } = useAuth();
  const { t, language } = useLanguage();
  const path = useLocation();
  const store = me?.store;
  return (
    <aside class="sidebar">
      <div class="sidebar__top" dir={language === 'en' ? 'ltr' : 'rtl'}>
        <div class="sidebar__store">
          {store && (
            <div class="sidebar__store-box">
              <StoreIdentity size="sm" name={shownText(store.name)} fallbackName={t('common.store')} {...storeIdentityLinks(store)} />
            </div>
          )}
        </div>
        <NotificationCenter />
      </div>
      <nav class="sidebar__nav scroll-y">
        {NAV_ITEMS.map((item) => {
          const active = isNavActive(item.path, path);
          const NavIcon = Icons[item.icon];
          return (
            <Link
              key={item.path}
              to={item.path}
              class={cx('nav-item', active && 'nav-item--active')}
              aria-current={active ? 'page' : undefined}
            >
              <NavIcon size={20} />
              <span class="nav-item__text">{t(item.key)}</span>
            </Link>
          );
        })}
      </nav>
      <div class="sidebar__bottom">
        <ConnectionLine />
        <AccountButton />
      </div>
    </aside>
  );
}
