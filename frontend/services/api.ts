// One timed request, the authenticated REST call and the one mapping that
// turns every server, network or native failure into a short operator text.
import { dictionaryText } from '../i18n/language';
import { apiBase, apiRoot, REQUEST_TIMEOUT_MS, siteBase } from './config';
import { connectionMonitor } from './connection_monitor';
import type { HttpRequest } from './host';
import type { Store } from './record_types';
import { webRequest } from './web_request';

export { apiBase, apiRoot, APP_VERSION, REQUEST_TIMEOUT_MS, siteBase } from './config';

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

// Legacy override of the back-end address; never read, removed at every start.
try {
  localStorage.removeItem('nadr.apiUrl');
} catch {
  // storage unavailable: nothing to remove
}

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

/** An error whose text already is a user text; `status` is the back end's answer, none for the network. */
export type RequestError = Error & { status: number | null };

function requestError(message: string, status: number | null): RequestError {
  return Object.assign(new Error(message), { status });
}

function report(success: boolean): void {
  try {
    if (success) connectionMonitor.reportNetworkSuccess();
    else connectionMonitor.reportNetworkFailure();
  } catch {
    // the monitor never disturbs a request
  }
}

/** A request with a timer; any answer counts as reachable, only transport failures throw. */
export async function timedFetch(url: string, request: HttpRequest = {}, timeoutMs: number = REQUEST_TIMEOUT_MS): Promise<Response> {
  const controller = new AbortController();
  const callerSignal = request.signal;
  const onAbort = () => controller.abort();
  if (callerSignal) {
    if (callerSignal.aborted) controller.abort();
    else callerSignal.addEventListener('abort', onAbort, { once: true });
  }
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await webRequest(url, { method: request.method, headers: request.headers, body: request.body, signal: controller.signal });
    report(true);
    return response;
  } catch (error) {
    report(false);
    throw error;
  } finally {
    clearTimeout(timer);
    callerSignal?.removeEventListener('abort', onAbort);
  }
}

async function send(path: string, headers: Record<string, string>, request: HttpRequest): Promise<Response> {
  let response: Response;
  try {
    response = await timedFetch(`${apiRoot}${path}`, {
      method: request.method ?? 'GET',
      headers,
      body: request.body,
      signal: request.signal,
    });
  } catch (error) {
    const failure = toNetworkError(error);
    throw requestError(failure.message, null);
  }
  if (response.status < 200 || response.status > 299) {
    throw requestError(await responseErrorText(response), response.status);
  }
  return response;
}

const refusalWatchers = new Set<(token: string) => void>();

/**
 * Calls `watcher` with the token of every authenticated call that the back
 * end refused (401 or 403), so that the session can find out whether the
 * device is still known; returns the way to stop.
 */
export function watchTokenRefusals(watcher: (token: string) => void): () => void {
  refusalWatchers.add(watcher);
  return () => refusalWatchers.delete(watcher);
}

function tokenRefused(token: string): void {
  for (const watcher of Array.from(refusalWatchers)) {
    try {
      watcher(token);
    } catch {
      // a watcher never disturbs the call's own failure
    }
  }
}

/** An authenticated REST call: the parsed JSON body, or nothing for 204 and empty bodies. */
export async function authedRequest<T = unknown>(path: string, token: string, request: HttpRequest = {}): Promise<T | undefined> {
  let response: Response;
  try {
    response = await send(path, { 'Content-Type': 'application/json', 'X-Device-Token': token }, request);
  } catch (error) {
    if (isStatusFailure(error) && (error.status === 401 || error.status === 403)) tokenRefused(token);
    throw error;
  }
  if (response.status === 204) return undefined;
  const text = await response.text();
  if (text === '') return undefined;
  return JSON.parse(text) as T;
}

/** The pairing calls: no token, and the answer is always JSON. */
export async function publicRequest<T = unknown>(path: string, request: HttpRequest = {}): Promise<T> {
  const response = await send(path, { 'Content-Type': 'application/json' }, request);
  return JSON.parse(await response.text()) as T;
}

/**
 * True when a request got no answer (refused, cut, timed out): the back end
 * may still have carried it out, so what it did is to be read again.
 */
export function isNoAnswerFailure(error: unknown): error is RequestError {
  return error instanceof Error && (error as Partial<RequestError>).status === null;
}

/** True when the failure came from an answer of the back end (a status), not from the network. */
export function isStatusFailure(error: unknown): error is RequestError {
  return error instanceof Error && typeof (error as Partial<RequestError>).status === 'number';
}

const siteHost = new URL(siteBase).host;

/**
 * `siteBase` followed by a path of the site. A path that does not begin with
 * "/" would run on into the address's authority ("@other.host/..."), so it
 * gets one; the parsed result is checked as well, so that no text of the
 * back end can make a shop link that leaves the site.
 */
function onSite(path: string): string | null {
  const link = path === '' || path.startsWith('/') ? `${siteBase}${path}` : `${siteBase}/${path}`;
  try {
    const parsed = new URL(link);
    return parsed.host === siteHost && parsed.username === '' && parsed.password === '' ? link : null;
  } catch {
    return null;
  }
}

/** The store's public shop address on the site, or none; the host of `customer_shop_url` is never used. */
export function shopLink(store: Pick<Store, 'slug' | 'customer_shop_path' | 'customer_shop_url'> | null | undefined): string | null {
  if (!store) return null;
  if (nonBlank(store.slug)) return onSite(`/${store.slug}`);
  const path = store.customer_shop_path;
  if (typeof path === 'string' && path.startsWith('/')) return onSite(path);
  const url = store.customer_shop_url;
  if (!nonBlank(url)) return null;
  let pathname: string;
  try {
    pathname = new URL(url).pathname;
  } catch {
    // An address that is not one has no path to take; shown as it is, it
    // would send the customer to whatever host it names.
    return null;
  }
  return onSite(pathname.replace(/\/+$/, ''));
}

export function withoutScheme(address: string | null | undefined): string {
  if (!address) return '';
  return address.replace(/^https?:\/\//i, '').replace(/\/+$/, '');
}

/** The store's logo address; the platform's own brand images never stand in for one. */
export function logoUrl(raw: string | null | undefined): string | null {
  const url = (raw ?? '').trim();
  if (!url) return null;
  if (url.includes('/brand/kalvo-') || /kalvo-icon\.png|kalvo-logo\.png/i.test(url)) return null;
  if (/^(https?:\/\/|data:)/i.test(url)) return url;
  if (url.startsWith('/')) return `${apiBase}${url}`;
  return `${apiBase}/${url}`;
}
