import { readStoredLanguage } from '../i18n/language';

/**
 * Pieces that render outside the language provider (toasts, store fallbacks)
 * read the stored choice directly.
 */
export function storedLanguageIsEnglish(): boolean {
  return readStoredLanguage() === 'en';
}
