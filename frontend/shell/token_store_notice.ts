import { useEffect, useRef } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { isTokenStorePersistent, MEMORY_ONLY_EVENT } from '../services/native/token_store';
import { useToast } from '../services/toast';

const TEXTS = {
  ar: {
    title: 'تعذر الوصول إلى مخزن النظام الآمن',
    detail: 'سيُحفظ ربط هذا الجهاز في الذاكرة فقط، وستحتاج إلى ربطه من جديد بعد إعادة تشغيل البرنامج.',
  },
  en: {
    title: "The system's secure store is unavailable",
    detail: 'This pairing is kept in memory only; the computer will need pairing again after the program restarts.',
  },
};

/** Tells the operator, once, when the device token cannot outlive the program. */
export function useTokenStoreNotice(): void {
  const { push } = useToast();
  const { language } = useLanguage();
  const warned = useRef(false);
  useEffect(() => {
    const warn = () => {
      if (warned.current) return;
      warned.current = true;
      const text = TEXTS[language === 'en' ? 'en' : 'ar'];
      push({ id: 'token-store-memory-only', title: text.title, detail: text.detail, tone: 'warning', durationMs: 0, osNotify: false });
    };
    if (isTokenStorePersistent() === false) warn();
    window.addEventListener(MEMORY_ONLY_EVENT, warn);
    return () => window.removeEventListener(MEMORY_ONLY_EVENT, warn);
  }, [push, language]);
}
