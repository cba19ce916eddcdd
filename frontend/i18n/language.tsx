import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useState } from 'preact/hooks';
import { ar, arCodes, arPieces } from './ar';
import { en, enCodes, enPieces } from './en';

export type Language = 'ar' | 'en';
export type Placeholders = Record<string, string | number>;
export type Translate = (key: string, values?: Placeholders) => string;

export const LANGUAGE_STORAGE_KEY = 'nadr_language';

/** Both dictionaries: the shared key list, the texts of single pieces and the words of codes. */
export const DICTIONARIES: Record<Language, Record<string, string>> = {
  ar: { ...ar, ...arPieces, ...arCodes },
  en: { ...en, ...enPieces, ...enCodes },
};

/** The text of a key in English for "en", else in Arabic; undefined when there is none. */
export function dictionaryText(key: string, language: Language | string): string | undefined {
  const table = language === 'en' ? DICTIONARIES.en : DICTIONARIES.ar;
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

function readStoredLanguage(): Language {
  try {
    return localStorage.getItem(LANGUAGE_STORAGE_KEY) === 'en' ? 'en' : 'ar';
  } catch {
    return 'ar';
  }
}

function applyDocumentLanguage(language: Language): void {
  try {
    const root = document.documentElement;
    root.setAttribute('lang', language);
    root.setAttribute('dir', language === 'en' ? 'ltr' : 'rtl');
  } catch {
    // no document (tests without DOM): nothing to mark
  }
}

function fill(text: string, values?: Placeholders): string {
  if (!values) return text;
  let out = text;
  for (const [name, value] of Object.entries(values)) {
    out = out.split(`{${name}}`).join(String(value));
  }
  return out;
}

/** The language's text, else the Arabic one, else the key itself. */
export function t(key: string, values?: Placeholders, language: Language = 'ar'): string {
  const own = (table: Record<string, string>) => (Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined);
  const text = own(DICTIONARIES[language] ?? DICTIONARIES.ar) ?? own(DICTIONARIES.ar) ?? key;
  return fill(text, values);
}

export function translator(language: Language): Translate {
  return (key, values) => t(key, values, language);
}

function toMillis(time: number | string | Date | null | undefined): number {
  if (time === null || time === undefined || time === '') return NaN;
  if (time instanceof Date) return time.getTime();
  if (typeof time === 'number') return time;
  return Date.parse(time);
}

function arabicCount(n: number, one: string, two: string, few: string, many: string): string {
  if (n === 1) return `منذ ${one}`;
  if (n === 2) return `منذ ${two}`;
  if (n <= 10) return `منذ ${n} ${few}`;
  return `منذ ${n} ${many}`;
}

/** "منذ 5 دقائق" / "5 minutes ago"; an absent or unreadable time gives "—". */
export function relativeTime(
  time: number | string | Date | null | undefined,
  translate: Translate,
  language: Language,
  now: number = Date.now(),
): string {
  const at = toMillis(time);
  if (!Number.isFinite(at)) return '—';
  const minutes = Math.max(0, Math.round((now - at) / 60_000));
  if (minutes < 1) return translate('time.just_now');
  const hours = Math.floor(minutes / 60);
  const days = Math.floor(hours / 24);
  if (language === 'ar') {
    if (minutes < 60) return arabicCount(minutes, 'دقيقة', 'دقيقتين', 'دقائق', 'دقيقة');
    if (hours < 24) return arabicCount(hours, 'ساعة', 'ساعتين', 'ساعات', 'ساعة');
    return arabicCount(days, 'يوم', 'يومين', 'أيام', 'يوماً');
  }
  if (minutes < 60) return minutes === 1 ? translate('time.minute_ago') : translate('time.minutes_ago', { count: minutes });
  if (hours < 24) return hours === 1 ? translate('time.hour_ago') : translate('time.hours_ago', { count: hours });
  return days === 1 ? translate('time.day_ago') : translate('time.days_ago', { count: days });
}

export interface LanguageValue {
  language: Language;
  setLanguage: (language: Language) => void;
  t: Translate;
}

const LanguageContext = createContext<LanguageValue | null>(null);

export function LanguageProvider({ children }: { children?: ComponentChildren }) {
  const [language, setLanguageState] = useState<Language>(readStoredLanguage);

  useEffect(() => {
    applyDocumentLanguage(language);
  }, [language]);

  const setLanguage = useCallback((next: Language) => {
    const chosen: Language = next === 'en' ? 'en' : 'ar';
    try {
      localStorage.setItem(LANGUAGE_STORAGE_KEY, chosen);
    } catch {
      // storage refused: the choice still holds for this page
    }
    applyDocumentLanguage(chosen);
    setLanguageState(chosen);
  }, []);

  const value = useMemo(() => ({ language, setLanguage, t: translator(language) }), [language, setLanguage]);
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

export function useLanguage(): LanguageValue {
  const value = useContext(LanguageContext);
  if (!value) throw new Error('useLanguage must be used within a LanguageProvider');
  return value;
}
