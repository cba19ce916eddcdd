// The account page's store card: the store's identity, contacts, shop link and hours.
import { useLanguage } from '../i18n/language';
import { withoutScheme } from '../services/site_links';
import { shownText } from '../services/record_readers';
import { openUrl } from '../services/host';
import type { OpeningHoursDay } from '../services/record_types';
import { todayDayOfWeek, weekdayName } from '../services/display_texts';
import { Badge, Button, Card, cx, Icons, PulseDot, StoreIdentity } from '../ui';
import { AccountCardHeader, InfoRow, orDash } from './account_parts';
import type { Account } from './use_account';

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
