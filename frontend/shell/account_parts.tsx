// The two cards of the account page and their rows; the state they show is use_account.ts.
import type { ComponentChildren } from 'preact';
import { useLanguage } from '../i18n/language';
import { withoutScheme } from '../services/api';
import { shownText } from '../services/record_readers';
import { normalizeOsText, openUrl } from '../services/host';
import type { OpeningHoursDay } from '../services/record_types';
import { openSitePage } from '../services/site_links';
import {
  deviceStatusLabel,
  MUSCAT_TIME_ZONE,
  pickupPolicyLabel,
  priorityLabel,
  retentionLabel,
  todayDayOfWeek,
  weekdayName,
} from '../services/display_texts';
import { Badge, BRAND, Button, Card, cx, Icons, LegalLinks, PulseDot, StoreIdentity } from '../ui';
import type { Account } from './use_account';

type PolicyTone = 'neutral' | 'success' | 'warning' | 'info';

export function orDash(value: string | number | null | undefined): string {
  return value === null || value === undefined || value === '' ? '—' : String(value);
}

function AccountCardHeader({ title, icon, trailing }: { title: ComponentChildren; icon: ComponentChildren; trailing?: ComponentChildren }) {
  return (
    <div class="account-card__header">
      <span class="account-card__icon">{icon}</span>
      <h2 class="account-card__title">{title}</h2>
      {trailing != null && <span class="account-card__trailing">{trailing}</span>}
    </div>
  );
}

type InfoRowProps = { label: ComponentChildren; children?: ComponentChildren; dir?: 'ltr'; icon?: ComponentChildren; tooltip?: string };

function InfoRow({ label, children, dir, icon, tooltip: given }: InfoRowProps) {
  const tooltip = given ?? (typeof children === 'string' ? children : undefined);
  return (
    <div class="account-row">
      <span class="account-row__label">
        {icon != null && <span class="account-row__icon">{icon}</span>}
        {label}
      </span>
      <span class="account-row__value" title={tooltip}>
        {dir === 'ltr' ? <bdi dir="ltr">{children}</bdi> : children}
      </span>
    </div>
  );
}

function PolicyTile({ label, value, tone = 'neutral' }: { label: ComponentChildren; value: ComponentChildren; tone?: PolicyTone }) {
  return (
    <div class={cx('account-policy', `account-policy--${tone}`)}>
      <span class="account-policy__label">{label}</span>
      <span class="account-policy__value">{value}</span>
    </div>
  );
}

function HoursPanel({ hours }: { hours: OpeningHoursDay[] }) {
  const { t, language } = useLanguage();
  const today = todayDayOfWeek();
  return (
    <div class="account-hours">
      <div class="account-hours__head">
        <Icons.clock size={13} />
        <span>{t('library.hours')}</span>
      </div>
      <div class="account-hours__days">
        {[0, 1, 2, 3, 4, 5, 6].map((day) => {
          const entry = hours.find((h) => h.day_of_week === day);
          const closed = !entry || entry.is_closed;
          const isToday = day === today;
          return (
            <div key={day} class={cx('account-hours__day', isToday && 'account-hours__day--today')} data-today={isToday ? 'true' : undefined}>
              <span class="account-hours__name">
                {weekdayName(day, language)}
                {isToday && ` ${t('library.today_suffix')}`}
              </span>
              <span class={cx('account-hours__time', closed && 'account-hours__time--closed')}>
                <bdi dir="ltr">
                  {closed ? t('library.closed') : `${String(entry.open_time ?? '').slice(0, 5)} – ${String(entry.close_time ?? '').slice(0, 5)}`}
                </bdi>
              </span>
            </div>
          );
        })}
      </div>
    </div>
  );
}

function lastConnectionText(time: string, locale: string): string {
  const date = new Date(time);
  if (!Number.isFinite(date.getTime())) return time;
  try {
    return date.toLocaleString(locale, { timeZone: MUSCAT_TIME_ZONE });
  } catch {
    return time;
  }
}

export function StoreCard({ account }: { account: Account }) {
  const { t } = useLanguage();
  const { store, link, location, online } = account;
  return (
    <Card class="account-card animate-fade-up" data-card="store">
      <AccountCardHeader
        icon={<Icons.bag size={14} />}
        title={t('library.store_section')}
        trailing={
          store?.is_active === false ? (
            <Badge tone="danger">{t('library.inactive')}</Badge>
          ) : (
            <Badge tone="success">{t('library.active')}</Badge>
          )
        }
      />
      <div class="account-identity">
        <StoreIdentity
          size="sm"
          name={store?.name || t('library.store_fallback')}
          fallbackName={t('library.store_fallback')}
          {...account.identityLinks}
          class="account-identity__store"
        />
        {link && (
          <Button variant="secondary" title={t('library.show_qr')} onClick={account.openQr}>
            QR
          </Button>
        )}
        <span class={cx('account-pill', online ? 'account-pill--on' : 'account-pill--off')}>
          <PulseDot class="account-pill__dot" pulse={online} />
          {online ? t('library.online') : t('library.offline')}
        </span>
      </div>
      <div class="account-rows">
        <InfoRow label={t('library.phone')} icon={<Icons.phone size={13} />} dir="ltr">
          {orDash(store?.phone)}
        </InfoRow>
        <InfoRow label={t('library.device_confirm_phone')} icon={<Icons.phone size={13} />} dir="ltr">
          {orDash(store?.device_confirm_phone)}
        </InfoRow>
        <InfoRow label={t('library.location')} icon={<Icons.pickup size={13} />}>
          {location || '—'}
        </InfoRow>
        <InfoRow label={t('library.address')} icon={<Icons.home size={13} />}>
          {orDash(store?.address)}
        </InfoRow>
        <InfoRow label={t('library.shop_url')} icon={<Icons.bag size={13} />} dir="ltr">
          {link ? (
            <button type="button" class="account-link" title={t('library.open_browser')} onClick={() => openUrl(link).catch(() => {})}>
              {shownText(withoutScheme(link))}
            </button>
          ) : (
            <span class="account-link account-link--plain">{orDash(store?.customer_shop_path)}</span>
          )}
        </InfoRow>
        <InfoRow label={t('library.device_password')} icon={<Icons.settings size={13} />}>
          {store?.has_device_password === true ? (
            <Badge tone="success">{t('library.pw_set')}</Badge>
          ) : (
            <Badge tone="warning">{t('library.pw_unset')}</Badge>
          )}
        </InfoRow>
      </div>
      <HoursPanel hours={store?.opening_hours ?? []} />
    </Card>
  );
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
