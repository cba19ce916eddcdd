import { useEffect, useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { errorText } from '../services/api';
import { ApiClient } from '../services/api_client';
import { useAuth } from '../services/session';
import { openSitePage } from '../services/site_links';
import { BRAND } from '../ui/brand';
import { BrandMark } from '../ui/brand_mark';
import { Button, Card, TextInput } from '../ui/kit';
import { LegalLinks } from '../ui/legal_links';
import { ROUTES } from './nav_items';
import { credentialsError, filterCode, otpError, pairStartBody } from './pairing_rules';
import { Redirect, useNavigate } from '../services/router';
import './pairing.css';

type Step = 'credentials' | 'otp';

const valueOf = (e: Event) => (e.currentTarget as HTMLInputElement).value;

export function PairingScreen() {
  const { token, ready, login, loading, error: sessionError } = useAuth();
  const { t } = useLanguage();
  const navigate = useNavigate();

  const [step, setStep] = useState<Step>('credentials');
  const [slug, setSlug] = useState('');
  const [password, setPassword] = useState('');
  const [deviceName, setDeviceName] = useState(() => t('login.device_name_default'));
  const [code, setCode] = useState('');
  const [challenge, setChallenge] = useState<string | null>(null);
  const [phoneHint, setPhoneHint] = useState<string | null>(null);
  const [devCode, setDevCode] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  const slugField = useRef<HTMLInputElement>(null);
  const codeField = useRef<HTMLInputElement>(null);
  useEffect(() => {
    (step === 'credentials' ? slugField : codeField).current?.focus();
  }, [step, ready, token]);

  if (!ready) return null;
  if (token) return <Redirect to={ROUTES.home} />;

  const locked = busy || loading;
  const shownError = error ?? sessionError;

  const requestCode = async (e: Event) => {
    e.preventDefault();
    setError(null);
    setBusy(true);
    try {
      const credentials = { slug, password, deviceName };
      const invalid = credentialsError(credentials);
      if (invalid) {
        setError(t(invalid));
        return;
      }
      const answer = await ApiClient.pairStart(pairStartBody(credentials, t('login.device_name_default')));
      if (!alive.current) return;
      setChallenge(answer.challenge_id);
      setPhoneHint(answer.phone_hint || null);
      const dev = typeof answer.dev_code === 'string' && answer.dev_code !== '' ? answer.dev_code : null;
      setDevCode(dev);
      if (dev) setCode(filterCode(dev));
      setStep('otp');
    } catch (failure) {
      if (alive.current) setError(errorText(failure, t('login.error_otp_request')));
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const confirm = async (e: Event) => {
    e.preventDefault();
    setError(null);
    const invalid = otpError(challenge, code);
    if (invalid) {
      setError(t(invalid));
      return;
    }
    setBusy(true);
    try {
      const answer = await ApiClient.pairConfirm({ challenge_id: challenge!, code: code.trim() });
      await login(answer.device_token);
      navigate(ROUTES.home, { replace: true });
    } catch (failure) {
      if (alive.current) setError(errorText(failure, t('login.error_login')));
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const back = () => {
    setStep('credentials');
    setChallenge(null);
    setDevCode(null);
    setError(null);
    setCode('');
  };

  const errorLine = shownError ? (
    <p class="pairing__error" role="alert">
      {shownError}
    </p>
  ) : null;

  return (
    <div class="pairing">
      <div class="pairing__glow" aria-hidden="true" />
      <div class="pairing__column">
        <Card class="pairing__card animate-fade-up">
          <BrandMark size="lg" stacked showTagline />
          <p class="pairing__intro">
            {step === 'credentials' ? (
              t('login.enter_credentials')
            ) : (
              <>
                {t('login.enter_otp')}{' '}
                {phoneHint ? <span class="pairing__hint unicode-bidi-isolate">{phoneHint}</span> : t('login.store_number')}.
              </>
            )}
          </p>
          {step === 'credentials' ? (
            <form class="pairing__form" onSubmit={requestCode}>
              <label class="pairing__field">
                <span class="pairing__label">{t('login.store_slug')}</span>
                <TextInput
                  ref={slugField}
                  name="store_slug"
                  dir="ltr"
                  value={slug}
                  onInput={(e) => setSlug(valueOf(e))}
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
                  value={password}
                  onInput={(e) => setPassword(valueOf(e))}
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
                  value={deviceName}
                  onInput={(e) => setDeviceName(valueOf(e))}
                  placeholder={t('login.device_name_placeholder')}
                />
              </label>
              {errorLine}
              <Button type="submit" class="pairing__submit" disabled={locked}>
                {busy ? t('login.sending') : t('login.send_otp')}
              </Button>
            </form>
          ) : (
            <form class="pairing__form" onSubmit={confirm}>
              <label class="pairing__field">
                <span class="pairing__label">{t('login.otp_code')}</span>
                <TextInput
                  ref={codeField}
                  name="otp_code"
                  dir="ltr"
                  class="pairing__code"
                  value={code}
                  onInput={(e) => {
                    const kept = filterCode(valueOf(e));
                    // Write back at once so dropped characters never linger in the field.
                    (e.currentTarget as HTMLInputElement).value = kept;
                    setCode(kept);
                  }}
                  placeholder={t('login.otp_placeholder')}
                  inputMode="numeric"
                  autoComplete="one-time-code"
                  required
                  minLength={4}
                  maxLength={6}
                />
              </label>
              {devCode && (
                <p class="pairing__dev">
                  {t('login.dev_mode')} <span class="unicode-bidi-isolate">{devCode}</span>
                </p>
              )}
              {errorLine}
              <Button type="submit" class="pairing__submit" disabled={locked}>
                {locked ? t('login.logging_in') : t('login.confirm_login')}
              </Button>
              <Button variant="ghost" class="pairing__submit" disabled={locked} onClick={back}>
                {t('login.back')}
              </Button>
            </form>
          )}
        </Card>
        <div class="pairing__footer">
          <p class="pairing__blurb">{t('legal.app_blurb', { name: BRAND.nameAr })}</p>
          <LegalLinks onOpen={openSitePage} />
        </div>
      </div>
    </div>
  );
}
