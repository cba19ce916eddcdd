import { useLanguage } from '../i18n/language';
import { Button, Icons, PageHeader } from '../ui';
import { DeviceCard } from './device_card';
import { ShopQrDialog } from './shop_qr_dialog';
import { StoreCard } from './store_card';
import { useAccount } from './use_account';
import './account.css';

export const ACCOUNT_PATH = '/account';

/** What this computer is paired with: the store, its hours and policies, and the device. */
export function AccountPage() {
  const { t } = useLanguage();
  const account = useAccount();
  const { link, store } = account;
  return (
    <div class="account-page">
      <PageHeader
        icon={<Icons.customers size={22} />}
        title={t('library.title')}
        description={t('library.description')}
        actions={
          <div class="account-page__actions">
            <Button variant="secondary" onClick={account.openSettings}>
              <Icons.settings size={14} />
              {t('library.settings_btn')}
            </Button>
            <Button variant="secondary" disabled={!account.canRefresh} onClick={() => void account.refresh()}>
              {account.refreshing ? '…' : t('library.refresh_btn')}
            </Button>
            <Button variant="danger" onClick={account.signOut}>
              <Icons.logout size={14} />
              {t('library.logout_btn')}
            </Button>
          </div>
        }
      />
      <div class="account-grid">
        <StoreCard account={account} />
        <DeviceCard account={account} />
      </div>
      {link && <ShopQrDialog url={link} storeName={store?.name} open={account.qrOpen} onClose={account.closeQr} />}
    </div>
  );
}
