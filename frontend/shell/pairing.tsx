import { useEffect, useRef } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { HOME_PATH } from '../orders/dashboard';
import { Redirect } from '../services/router';
import { useAuth } from '../services/session';
import { openSitePage } from '../services/site_links';
import { BRAND, BrandMark, Card, LegalLinks } from '../ui';
import { CodeForm, CredentialsForm } from './pairing_forms';
import { usePairing } from './use_pairing';
import './pairing.css';

export const LOGIN_PATH = '/login';

function Intro({ step, phoneHint }: { step: 'credentials' | 'otp'; phoneHint: string | null }) {
  const { t } = useLanguage();
  return (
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
  );
}

export function PairingScreen() {
  const { token, ready } = useAuth();
  const { t } = useLanguage();
  const pairing = usePairing();
  const slugField = useRef<HTMLInputElement>(null);
  const codeField = useRef<HTMLInputElement>(null);
  useEffect(() => {
    (pairing.step === 'credentials' ? slugField : codeField).current?.focus();
  }, [pairing.step, ready, token]);

  if (!ready) return null;
  if (token) return <Redirect to={HOME_PATH} />;

  return (
    <div class="pairing">
      <div class="pairing__glow" aria-hidden="true" />
      <div class="pairing__scroll">
        <div class="pairing__column">
          <Card class="pairing__card animate-fade-up">
            <BrandMark size="lg" stacked showTagline />
            <Intro step={pairing.step} phoneHint={pairing.phoneHint} />
            {pairing.step === 'credentials' ? (
              <CredentialsForm pairing={pairing} field={slugField} />
            ) : (
              <CodeForm pairing={pairing} field={codeField} />
            )}
          </Card>
          <div class="pairing__footer">
            <p class="pairing__blurb">{t('legal.app_blurb', { name: BRAND.nameAr })}</p>
            <LegalLinks onOpen={openSitePage} />
          </div>
        </div>
      </div>
    </div>
  );
}
