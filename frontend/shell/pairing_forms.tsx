import type { Ref } from 'preact';
import { useLanguage } from '../i18n/language';
import { Button, TextInput } from '../ui';
import { filterCode } from './pairing_rules';
import type { Pairing } from './use_pairing';

const valueOf = (e: Event) => (e.currentTarget as HTMLInputElement).value;

function ErrorLine({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p class="pairing__error" role="alert">
      {text}
    </p>
  );
}

export function CredentialsForm({ pairing: p, field }: { pairing: Pairing; field: Ref<HTMLInputElement> }) {
  const { t } = useLanguage();
  return (
    <form class="pairing__form" onSubmit={p.requestCode}>
      <label class="pairing__field">
        <span class="pairing__label">{t('login.store_slug')}</span>
        <TextInput
          ref={field}
          name="store_slug"
          dir="ltr"
          value={p.slug}
          onInput={(e) => p.setSlug(valueOf(e))}
          placeholder={t('login.store_slug_placeholder')}
          autoComplete="organization"
          required
        />
      </label>
      <label class="pairing__field">
        <span class="pairing__label">{t('login.device_password')}</span>
        <TextInput
          name="device_password"
          type="password"
          dir="ltr"
          value={p.password}
          onInput={(e) => p.setPassword(valueOf(e))}
          placeholder={t('login.device_password_placeholder')}
          autoComplete="current-password"
          required
          minLength={6}
        />
      </label>
      <label class="pairing__field">
        <span class="pairing__label">{t('login.device_name')}</span>
        <TextInput
          name="device_name"
          value={p.deviceName}
          onInput={(e) => p.setDeviceName(valueOf(e))}
          placeholder={t('login.device_name_placeholder')}
        />
      </label>
      <ErrorLine text={p.shownError} />
      <Button type="submit" class="pairing__submit" disabled={p.locked}>
        {p.busy ? t('login.sending') : t('login.send_otp')}
      </Button>
    </form>
  );
}

export function CodeForm({ pairing: p, field }: { pairing: Pairing; field: Ref<HTMLInputElement> }) {
  const { t } = useLanguage();
  return (
    <form class="pairing__form" onSubmit={p.confirm}>
      <label class="pairing__field">
        <span class="pairing__label">{t('login.otp_code')}</span>
        <TextInput
          ref={field}
          name="otp_code"
          dir="ltr"
          class="pairing__code"
          value={p.code}
          onInput={(e) => {
            const kept = filterCode(valueOf(e));
            // Write back at once so dropped characters never linger in the field.
            (e.currentTarget as HTMLInputElement).value = kept;
            p.setCode(kept);
          }}
          placeholder={t('login.otp_placeholder')}
          inputMode="numeric"
          autoComplete="one-time-code"
          required
          minLength={4}
          maxLength={6}
        />
      </label>
      {p.devCode && (
        <p class="pairing__dev">
          {t('login.dev_mode')} <span class="unicode-bidi-isolate">{p.devCode}</span>
        </p>
      )}
      <ErrorLine text={p.shownError} />
      <Button type="submit" class="pairing__submit" disabled={p.locked}>
        {p.locked ? t('login.logging_in') : t('login.confirm_login')}
      </Button>
      <Button variant="ghost" class="pairing__submit" disabled={p.locked} onClick={p.back}>
        {t('login.back')}
      </Button>
    </form>
  );
}
