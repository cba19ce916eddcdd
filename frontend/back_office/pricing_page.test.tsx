import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import { readPricing } from '../services/record_readers';
import type { Pricing } from '../services/record_types';

interface Call { op: string; id: string; body: Record<string, unknown>; resolve: () => void; reject: (e: unknown) => void }
const api = vi.hoisted(() => ({ calls: [] as Call[], pricing: null as unknown, loads: 0 }));
const toasts = vi.hoisted(() => [] as Array<{ title: string; tone: string; osNotify?: boolean }>);
vi.mock('../services/api_client', () => {
  const held = (op: string) => (_t: string, id: string, body: Record<string, unknown>) =>
    new Promise<void>((resolve, reject) => api.calls.push({ op, id, body, resolve, reject }));
  return {
    ApiClient: {
      pricing: async () => {
        api.loads += 1;
        return structuredClone(api.pricing);
      },
      updatePricingRule: held('rule'),
      updateFinishing: held('finish'),
    },
  };
});
vi.mock('../services/session', () => ({ useAuth: () => ({ token: 'tok' }) }));
vi.mock('../ui/toast', () => ({ useToast: () => ({ push: (t: (typeof toasts)[number]) => toasts.push(t) }) }));

import { PricingPage } from './pricing_page';

const seed: Pricing = {
  rules: [
    { id: 'r1', paper_size: 'A4', color_mode: 'bw', price_per_page: 50, price_display: '0.050 ر.ع', is_active: true },
    { id: 'r2', paper_size: 'A4', color_mode: 'color', price_per_page: 200, price_display: '0.200 ر.ع', is_active: true },
  ],
  finishing: [{ id: 'f1', name_ar: 'تدبيس', price_baisa: 100, price_display: '0.100 ر.ع', is_active: true }],
};

const flush = () => act(async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
});
const row = (id: string) => document.querySelector(`[data-row-id="${id}"]`) as HTMLElement;
const input = (id: string) => row(id).querySelector('input') as HTMLInputElement;
const toggle = (id: string) => row(id).querySelector('[role="switch"]') as HTMLButtonElement;
const save = (id: string) => row(id).querySelector('.price-row__save') as HTMLButtonElement;
const type = async (id: string, text: string) => {
  fireEvent.input(input(id), { target: { value: text } });
  await flush();
};
const header = () => document.querySelector('.ui-page-header__actions')!.textContent;

beforeEach(() => {
  api.calls = [];
  api.loads = 0;
  api.pricing = structuredClone(seed);
  toasts.length = 0;
});
afterEach(cleanup);

const mount = async () => {
  render(<LanguageProvider><PricingPage /></LanguageProvider>);
  await flush();
};

describe('PricingPage', () => {
  it('counts modified rows by text, rounds half up and reloads after a save', async () => {
    await mount();
    expect(header()).toContain('متزامن');
    await type('r1', '050');
    await type('f1', '');
    expect(header()).toContain('2 تعديل غير محفوظ');
    expect(row('r1').textContent).toContain('معدّل');
    await type('r1', '12.5');
    fireEvent.click(save('r1'));
    await flush();
    expect(save('r1').textContent).toBe('…');
    expect(api.calls.map((c) => [c.op, c.id, c.body])).toEqual([['rule', 'r1', { price_per_page: 13 }]]);
    await act(async () => api.calls[0].resolve());
    await flush();
    expect(toasts).toEqual([{ title: 'تم حفظ قاعدة التسعير', tone: 'success', osNotify: false }]);
    expect(api.loads).toBe(2);
    // the reload dropped the other row's unsaved edit
    expect(input('f1').value).toBe('100');
    expect(header()).toContain('متزامن');
  });

  it.each(['-1', 'abc'])('refuses %j without sending', async (text) => {
    await mount();
    await type('r2', text);
    fireEvent.click(save('r2'));
    await flush();
    expect(api.calls).toEqual([]);
    expect(toasts.map((t) => [t.title, t.tone])).toEqual([['أدخل سعراً صالحاً (بيسة)', 'danger']]);
  });

  it('switches at once and rolls a failed switch back', async () => {
    await mount();
    fireEvent.click(toggle('f1'));
    await flush();
    expect(toggle('f1').getAttribute('aria-checked')).toBe('false');
    expect(toggle('f1').disabled).toBe(true);
    expect(api.calls[0].body).toEqual({ is_active: false });
    await act(async () => api.calls[0].reject(new Error('فشل تحديث الخدمة')));
    await flush();
    expect(toggle('f1').getAttribute('aria-checked')).toBe('true');
    expect(toggle('f1').disabled).toBe(false);
    expect(toasts.map((t) => [t.title, t.tone])).toEqual([['فشل تحديث الخدمة', 'danger']]);
  });

  it('keeps a row busy while its own request runs, when another row finishes first', async () => {
    await mount();
    fireEvent.click(toggle('f1'));
    await flush();
    await type('r1', '60');
    fireEvent.click(save('r1'));
    await flush();
    await act(async () => api.calls[1].resolve());
    await flush();
    expect(save('r1').disabled).toBe(true); // reloaded: nothing modified any more
    expect(toggle('f1').disabled).toBe(true);
    toggle('f1').click();
    await flush();
    expect(api.calls.filter((c) => c.id === 'f1')).toHaveLength(1);
    await act(async () => api.calls[0].resolve());
    await flush();
    expect(toggle('f1').disabled).toBe(false);
    expect(toasts.map((t) => t.title)).toEqual(['تم حفظ قاعدة التسعير', 'مخفي عن العملاء']);
  });

  // the pricing as the REST client reads it: a price of the wrong type counts as missing
  it('shows a row without a price as an empty field that needs a price saved', async () => {
    api.pricing = readPricing({
      rules: [{ ...seed.rules[0], price_per_page: 'خمسون' }, { ...seed.rules[1], price_per_page: undefined }],
      finishing: [{ ...seed.finishing[0], price_baisa: null }],
    });
    await mount();
    for (const id of ['r1', 'r2', 'f1']) {
      expect(input(id).value).toBe('');
      expect(row(id).textContent).toContain('معدّل');
      expect(save(id).disabled).toBe(false);
    }
    expect(header()).toContain('3 تعديل غير محفوظ');
    expect(document.body.textContent).not.toMatch(/undefined|NaN|null/);
    await type('r1', '40');
    fireEvent.click(save('r1'));
    await flush();
    expect(api.calls.map((c) => [c.op, c.id, c.body])).toEqual([['rule', 'r1', { price_per_page: 40 }]]);
  });
});
