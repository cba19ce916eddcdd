import { act, cleanup, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { LANGUAGE_STORAGE_KEY, LanguageProvider, useLanguage } from './language';

function Probe() {
  const { language, setLanguage, t } = useLanguage();
  return (
    <button type="button" onClick={() => setLanguage(language === 'ar' ? 'en' : 'ar')}>
      {t('nav.home')}
    </button>
  );
}

const root = () => document.documentElement;

afterEach(() => {
  cleanup();
  localStorage.clear();
  root().setAttribute('lang', 'ar');
  root().setAttribute('dir', 'rtl');
});

describe('LanguageProvider', () => {
  it('starts in Arabic, right to left, for an unknown stored code', () => {
    localStorage.setItem(LANGUAGE_STORAGE_KEY, 'fr');
    root().setAttribute('dir', 'ltr');
    render(<LanguageProvider><Probe /></LanguageProvider>);
    expect(screen.getByRole('button').textContent).toBe('الرئيسية');
    expect(root().getAttribute('dir')).toBe('rtl');
    expect(root().getAttribute('lang')).toBe('ar');
  });

  it('switches at once, stores the choice and comes back with it', () => {
    const first = render(<LanguageProvider><Probe /></LanguageProvider>);
    act(() => screen.getByRole('button').click());
    expect(screen.getByRole('button').textContent).toBe('Home');
    expect(root().getAttribute('dir')).toBe('ltr');
    expect(root().getAttribute('lang')).toBe('en');
    expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe('en');
    first.unmount();
    render(<LanguageProvider><Probe /></LanguageProvider>);
    expect(screen.getByRole('button').textContent).toBe('Home');
  });

  it('refuses use outside the provider', () => {
    expect(() => render(<Probe />)).toThrow('useLanguage must be used within a LanguageProvider');
  });
});
