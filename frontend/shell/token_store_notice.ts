import { useEffect, useRef } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { MEMORY_ONLY_EVENT } from '../services/events';
import { isTokenStorePersistent } from '../services/host';
import { useToast } from '../ui';

/** Tells the operator, once, when the device token cannot outlive the program. */
export function useTokenStoreNotice(): void {
  const { push } = useToast();
  const { t } = useLanguage();
  const warned = useRef(false);
  useEffect(() => {
    const warn = () => {
      if (warned.current) return;
      warned.current = true;
      push({
        id: 'token-store-memory-only',
        title: t('token_store.title'),
        detail: t('token_store.detail'),
        tone: 'warning',
        durationMs: 0,
        osNotify: false,
      });
    };
    if (isTokenStorePersistent() === false) warn();
    window.addEventListener(MEMORY_ONLY_EVENT, warn);
    return () => window.removeEventListener(MEMORY_ONLY_EVENT, warn);
  }, [push, t]);
}
