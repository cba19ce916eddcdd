// The account page's state: the store and device the session knows, the
// local OS label, the profile refresh, the QR dialog and signing out.
import { useCallback, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { APP_VERSION } from '../services/config';
import { useConnection } from '../services/connection';
import { osLabel } from '../services/host';
import { shownStore } from '../services/record_readers';
import { shopLink, storeIdentityLinks } from '../services/site_links';
import { useNavigate } from '../services/router';
import { useAuth } from '../services/session';
import { useLoader } from '../services/use_loader';
import { localeOf } from '../services/display_texts';
import { SETTINGS_PATH } from '../settings/settings_page';
import { LOGIN_PATH } from './pairing';

export function useAccount() {
  const { language } = useLanguage();
  const { me, token, refreshMe, logout } = useAuth();
  const { online } = useConnection();
  const navigate = useNavigate();
  const [qrOpen, setQrOpen] = useState(false);
  const [localOs, setLocalOs] = useState<string | null>(null);

  useLoader({ rule: 'latest-start', read: osLabel, apply: setLocalOs, restartOn: [] });
  // A failed refresh leaves the page with what it had.
  const { reload: refresh, running: refreshing } = useLoader({
    rule: 'latest-start',
    read: () => refreshMe(),
    apply: () => {},
  });

  // shown only: its texts bounded; the shop's link is made from the whole record
  const store = me?.store ? shownStore(me.store) : null;
  const device = me?.device ?? null;
  const deviceOn = device?.status === 'connected' || device?.status === 'online';
  const closeQr = useCallback(() => setQrOpen(false), []);

  const signOut = () => {
    logout();
    navigate(LOGIN_PATH, { replace: true });
  };

  return {
    store,
    device,
    link: shopLink(me?.store ?? null),
    identityLinks: storeIdentityLinks(me?.store ?? null),
    location: [store?.governorate, store?.wilayat, store?.area].filter((part) => !!part).join(' · '),
    deviceOn,
    onTone: deviceOn ? ('success' as const) : ('warning' as const),
    locale: localeOf(language),
    versionText: `v${device?.app_version || APP_VERSION}`,
    localOs,
    online,
    canRefresh: !refreshing && !!token,
    refreshing,
    refresh,
    signOut,
    openSettings: () => navigate(SETTINGS_PATH),
    qrOpen,
    openQr: () => setQrOpen(true),
    closeQr,
  };
}

export type Account = ReturnType<typeof useAccount>;
