// The one mapping that turns every server, network or native failure into a
// short operator text.
import { dictionaryText } from '../i18n/language';

export type ErrorLanguage = 'ar' | 'en' | string;

const ERROR_TEXT_KEYS = ['generic', 'offline', 'unauthorized', 'forbidden', 'not_found', 'rate', 'unavailable', 'incomplete', 'invalid'] as const;

export type ErrorTextKey = (typeof ERROR_TEXT_KEYS)[number];

/** The failure texts in English for "en", else in Arabic (the dictionaries' "request_error" family). */
export function errorTexts(language: ErrorLanguage = 'ar'): Record<ErrorTextKey, string> {
  const out = {} as Record<ErrorTextKey, string>;
  for (const key of ERROR_TEXT_KEYS) out[key] = dictionaryText(`request_error.${key}`, language)!;
  return out;
}

const ARABIC_TEXTS = errorTexts('ar');
export const DEFAULT_FALLBACK = ARABIC_TEXTS.generic;
export const INCOMPLETE_FALLBACK = ARABIC_TEXTS.incomplete;
export const OFFLINE_TEXT = ARABIC_TEXTS.offline;

const TECHNICAL =
  /\b(HTTP|ECONN|ENOTFOUND|ETIMEDOUT|CORS|TypeError|fetch failed|stack|at\s+\S+\(|WHATSAPP_|TWILIO_|NODE_ENV|localhost:\d+)\b/i;
const ARABIC = /[\u0600-\u06FF]/;
const MAX_SHOWN = 220;

export const isTechnical = (text: string) => TECHNICAL.test(text);
export const isArabic = (text: string) => ARABIC.test(text);

const wholeNumber = (n: string) => new RegExp(`\\b${n}\\b`);
const containsAny = (t: string, words: string[]) => words.some((w) => t.includes(w));

/** Turns one raw message into the text the operator sees. */
export function mapMessage(raw: string, fallback: string = DEFAULT_FALLBACK, language: ErrorLanguage = 'ar'): string {
  const t = (raw ?? '').trim();
  if (!t) return fallback;
  const arabic = isArabic(t);
  const technical = isTechnical(t);
  if (arabic && !technical && t.length < MAX_SHOWN) return t;
  const T = errorTexts(language);
  const l = t.toLowerCase();
  if (containsAny(l, ['network', 'fetch', 'cors', 'failed to fetch', 'econn', 'enotfound', 'etimedout', 'offline', 'dns'])) {
    return T.offline;
  }
  if (wholeNumber('401').test(l) || containsAny(l, ['unauthorized', 'غير مصرح', 'يجب تسجيل'])) return T.unauthorized;
  if (wholeNumber('403').test(l) || l.includes('forbidden')) return T.forbidden;
  if ((wholeNumber('404').test(l) || containsAny(l, ['not found', 'غير موجود'])) && !arabic) return T.not_found;
  if (wholeNumber('429').test(l) || containsAny(l, ['too many', 'محاولات كثيرة'])) return T.rate;
  if (/\b5\d\d\b/.test(l) || containsAny(l, ['internal server', 'service unavailable', 'bad gateway'])) return T.unavailable;
  if (technical) return fallback;
  return t.length <= MAX_SHOWN ? t : fallback;
}

/** The fixed text of an HTTP status. */
export function statusText(status: number, fallback: string, language: ErrorLanguage = 'ar'): string {
  const T = errorTexts(language);
  if (status === 400) return T.invalid;
  if (status === 401) return T.unauthorized;
  if (status === 403) return T.forbidden;
  if (status === 404) return T.not_found;
  if (status === 429) return T.rate;
  if (status >= 500) return T.unavailable;
  return fallback;
}

const nonBlank = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

/** The text of any thrown value. */
export function errorText(error: unknown, fallback: string = DEFAULT_FALLBACK, language: ErrorLanguage = 'ar'): string {
  if (typeof error === 'string') return nonBlank(error) ? mapMessage(error, fallback, language) : fallback;
  if (error && typeof error === 'object') {
    const { message, error: inner } = error as { message?: unknown; error?: unknown };
    if (nonBlank(message)) return mapMessage(message, fallback, language);
    if (nonBlank(inner)) return mapMessage(inner, fallback, language);
  }
  return fallback;
}

/** The text of a failed response: the back end's message when it has one, else the status text. */
export async function responseErrorText(
  response: Response,
  fallback: string = INCOMPLETE_FALLBACK,
  language: ErrorLanguage = 'ar',
): Promise<string> {
  const base = statusText(response.status, fallback, language);
  try {
    const body = JSON.parse(await response.text()) as { message?: unknown } | null;
    let message = body && typeof body === 'object' ? body.message : undefined;
    if (Array.isArray(message)) message = message[0];
    if (nonBlank(message)) return mapMessage(message, base, language);
  } catch {
    // not JSON: the status says it all
  }
  return base;
}

/** A user-facing error for a request that got no answer. */
export function toNetworkError(error: unknown): Error {
  return new Error(errorText(error, OFFLINE_TEXT));
}
