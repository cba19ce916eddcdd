import { useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { errorText } from '../services/error_texts';
import { HOME_PATH } from '../orders/dashboard';
import { ApiClient } from '../services/api_client';
import { useNavigate } from '../services/router';
import { useAuth } from '../services/session';
import { useMounted } from '../services/use_mounted';
import { credentialsError, filterCode, otpError, pairStartBody } from './pairing_rules';

export type PairingStep = 'credentials' | 'otp';

/** The two steps of pairing: credentials ask for a code, the code pairs the device. */
export function usePairing() {
  const { login, loading, error: sessionError } = useAuth();
  const { t } = useLanguage();
  const navigate = useNavigate();
  const mounted = useMounted();

  const [step, setStep] = useState<PairingStep>('credentials');
  const [slug, setSlug] = useState('');
  const [password, setPassword] = useState('');
  const [deviceName, setDeviceName] = useState(() => t('login.device_name_default'));
  const [code, setCode] = useState('');
  const [challenge, setChallenge] = useState<string | null>(null);
  const [phoneHint, setPhoneHint] = useState<string | null>(null);
  const [devCode, setDevCode] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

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
      if (!mounted()) return;
      setChallenge(answer.challenge_id);
      setPhoneHint(answer.phone_hint || null);
      const dev = typeof answer.dev_code === 'string' && answer.dev_code !== '' ? answer.dev_code : null;
      setDevCode(dev);
      if (dev) setCode(filterCode(dev));
      setStep('otp');
    } catch (failure) {
      if (mounted()) setError(errorText(failure, t('login.error_otp_request')));
    } finally {
      if (mounted()) setBusy(false);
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
      navigate(HOME_PATH, { replace: true });
    } catch (failure) {
      if (mounted()) setError(errorText(failure, t('login.error_login')));
    } finally {
      if (mounted()) setBusy(false);
    }
  };

  const back = () => {
    setStep('credentials');
    setChallenge(null);
    setDevCode(null);
    setError(null);
    setCode('');
  };

  return {
    step, slug, setSlug, password, setPassword, deviceName, setDeviceName, code, setCode, phoneHint, devCode, busy,
    locked: busy || loading,
    shownError: error ?? sessionError,
    requestCode, confirm, back,
  };
}

export type Pairing = ReturnType<typeof usePairing>;
