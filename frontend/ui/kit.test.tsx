import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';

const opened = vi.hoisted(() => [] as string[]);
vi.mock('../services/host', () => ({ openUrl: async (url: string) => void opened.push(url) }));

import { LanguageProvider, t } from '../i18n/language';
import { siteBase } from '../services/config';
import { withoutScheme } from '../services/site_links';
import { openQuietly, openSitePage, storeIdentityLinks } from '../services/site_links';
import { Icons } from './icons';
import { Button, TextInput } from './kit';
import { LegalLinks } from './legal_links';
import { StoreIdentity } from './store_identity';

afterEach(() => {
  cleanup();
  opened.length = 0;
  localStorage.clear();
});

describe('StoreIdentity', () => {
  it('falls back to initials when the logo fails and tries again for a new address', () => {
    const logo = (logo_url: string) => storeIdentityLinks({ logo_url }).logoSrc;
    const { rerender } = render(<StoreIdentity name="Al Noor" fallbackName="Store" logoSrc={logo('https://cdn.example/a.png')} />);
    const img = () => document.querySelector('img');
    expect(img()!.getAttribute('src')).toBe('https://cdn.example/a.png');
    act(() => void fireEvent.error(img()!));
    expect(img()).toBeNull();
    expect(screen.getByText('AN')).toBeTruthy();
    rerender(<StoreIdentity name="Al Noor" fallbackName="Store" logoSrc={logo('/media/b.png')} />);
    expect(img()!.getAttribute('src')).toMatch(/\/media\/b\.png$/);
  });

  it.each([
    ['', 'ar', 'المكتبة', 'ال'],
    ['  ', 'en', 'Store', 'St'],
  ] as const)('name %j in %s shows %j', (name, language, shown, avatar) => {
    const links = storeIdentityLinks({ logo_url: '/brand/kalvo-icon.png' });
    render(<StoreIdentity name={name} fallbackName={t('common.store', undefined, language)} {...links} />);
    expect(document.querySelector('.ui-store__name')!.textContent).toBe(shown);
    expect(document.querySelector('.ui-store__avatar')!.textContent).toBe(avatar);
  });

  it('shows the shop link without its scheme and opens it, or hands it to the caller', () => {
    const onClick = vi.fn();
    const url = 'https://kalvo.om/al-noor/';
    const { rerender } = render(
      <StoreIdentity name="N" fallbackName="Store" shopUrl={url} shopText={withoutScheme(url)} onShopUrlClick={() => openQuietly(url)} />,
    );
    act(() => void fireEvent.click(screen.getByRole('button', { name: 'kalvo.om/al-noor' })));
    expect(opened).toEqual(['https://kalvo.om/al-noor/']);
    rerender(<StoreIdentity name="N" fallbackName="Store" shopUrl="https://kalvo.om/al-noor/" shopText="kalvo.om/al-noor" onShopUrlClick={onClick} />);
    act(() => void fireEvent.click(screen.getByRole('button', { name: 'kalvo.om/al-noor' })));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(opened).toHaveLength(1);
  });
});

describe('kit', () => {
  it('passes caller properties through and keeps a caller width', () => {
    render(
      <>
        <TextInput style={{ width: '5rem' }} placeholder="price" class="mine" />
        <Button variant="danger" disabled title="tip">
          go
        </Button>
        {Icons.printer({ size: 13, class: 'extra' })}
      </>,
    );
    const input = screen.getByPlaceholderText('price') as HTMLInputElement;
    expect(input.style.width).toBe('5rem');
    expect(input.className).toBe('ui-input mine');
    const button = screen.getByRole('button', { name: 'go' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.type).toBe('button');
    expect(button.className).toBe('ui-btn ui-btn--danger');
    const svg = document.querySelector('svg')!;
    expect([svg.getAttribute('width'), svg.getAttribute('aria-hidden'), svg.getAttribute('class')]).toEqual(['13', 'true', 'ui-icon extra']);
  });

  it('has all 34 icons, each drawing something', () => {
    expect(Object.keys(Icons)).toHaveLength(34);
    for (const draw of Object.values(Icons)) {
      const { container, unmount } = render(draw());
      expect(container.querySelector('svg')!.children.length).toBeGreaterThan(0);
      unmount();
    }
  });

  it('legal links open the site pages in order', () => {
    render(
      <LanguageProvider>
        <LegalLinks onOpen={openSitePage} />
      </LanguageProvider>,
    );
    for (const b of screen.getAllByRole('button')) act(() => void fireEvent.click(b));
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['الشروط والترخيص', 'سياسة الخصوصية', 'تحميل التطبيق']);
    const base = siteBase.replace(/\/+$/, '');
    expect(opened).toEqual([`${base}/terms`, `${base}/privacy`, `${base}/download`]);
  });
});
