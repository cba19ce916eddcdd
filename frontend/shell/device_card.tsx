// The account page's device card: the store's print policies, this device,
// the program's version and the connection.
import { useLanguage } from '../i18n/language';
import { normalizeOsText } from '../services/host';
import { openSitePage } from '../services/site_links';
import { deviceStatusLabel, MUSCAT_TIME_ZONE, pickupPolicyLabel, priorityLabel, retentionLabel } from '../services/display_texts';
import { Badge, BRAND, Card, cx, Icons, LegalLinks } from '../ui';
import { AccountCardHeader, InfoRow, orDash, PolicyTile } from './account_parts';
import type { Account } from './use_account';

function lastConnectionText(time: string, locale: string): string {
  const date = new Date(time);
  if (!Number.isFinite(date.getTime())) return time;
  try {
    return date.toLocaleString(locale, { timeZone: MUSCAT_TIME_ZONE });
  } catch {
    return time;
  }
}

export function DeviceCard({ account }: { account: Account }) {
  const { t, language } = useLanguage();
  const { store, device, deviceOn, onTone, locale, versionText, localOs, online } = account;
  return (
    <Card class="account-card account-card--second animate-fade-up" data-card="device">
      <AccountCardHeader
        icon={<Icons.printer size={14} />}
        title={t('library.ops_section')}
        trailing={<Badge tone={onTone}>{deviceStatusLabel(device?.status, language)}</Badge>}
      />
      <div class="account-policies">
        <PolicyTile
          label={t('library.auto_print')}
          tone={store?.auto_print_paid_orders === true ? 'success' : 'neutral'}
          value={
            store?.auto_print_paid_orders === true ? (
              <span class="account-text--success">{t('library.enabled')}</span>
            ) : (
              t('library.stopped')
            )
          }
        />
        <PolicyTile label={t('library.at_pickup')} tone="info" value={pickupPolicyLabel(store?.pay_at_pickup_print_policy, language)} />
        <PolicyTile label={t('library.retention')} tone="warning" value={retentionLabel(store?.file_retention_policy, language)} />
        <PolicyTile label={t('library.paid_priority')} tone="info" value={priorityLabel(store?.paid_orders_priority, language)} />
      </div>
      <div class={cx('account-device', `account-device--${onTone}`)}>
        <span class="account-device__tile"><Icons.printer size={18} /></span>
        <div class="account-device__text">
          <div class="account-device__name">{orDash(device?.name)}</div>
          <div class="account-device__meta">
            {device?.last_connected_at ? (
              <bdi dir="ltr">
                {t('library.last_conn')} {lastConnectionText(device.last_connected_at, locale)}
              </bdi>
            ) : (
              t('library.linked_device')
            )}
          </div>
        </div>
      </div>
      <div class="account-rows">
        <InfoRow label={t('library.app_version')} icon={<Icons.package size={13} />}>
          {versionText}
        </InfoRow>
        <InfoRow label={t('library.os')} icon={<Icons.settings size={13} />} tooltip={localOs ?? device?.os_version ?? undefined}>
          {localOs ?? normalizeOsText(device?.os_version)}
        </InfoRow>
        {!!store?.order_number_prefix && (
          <InfoRow label={t('library.order_prefix')} icon={<Icons.tag size={13} />}>
            {store.order_number_prefix}
          </InfoRow>
        )}
      </div>
      <div class="account-footer">
        <div class="account-tiles">
          <div class="account-tile">
            <span class="account-tile__label">{t('library.conn')}</span>
            <span class={cx('account-tile__value', online ? 'account-text--success' : 'account-text--danger')}>
              {online ? t('library.conn_active') : t('library.conn_cut')}
            </span>
          </div>
          <div class="account-tile">
            <span class="account-tile__label">{t('library.device')}</span>
            <span class={cx('account-tile__value', deviceOn ? 'account-text--success' : 'account-text--warning')}>
              {deviceOn ? t('library.device_on') : t('library.device_off')}
            </span>
          </div>
          <div class="account-tile">
            <span class="account-tile__label">{t('library.version')}</span>
            <span class="account-tile__value account-tile__value--figures">{versionText}</span>
          </div>
        </div>
        <div class="account-brand">
          <div class="account-brand__name">
            {BRAND.nameAr} · {BRAND.nameEn}
          </div>
          <div class="account-brand__blurb">{t('legal.app_blurb_short')}</div>
          <LegalLinks class="account-brand__links" onOpen={openSitePage} />
        </div>
      </div>
    </Card>
  );
}
