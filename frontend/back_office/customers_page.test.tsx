import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';

vi.mock('../services/api_client', () => ({
  asList: (v: unknown) => (Array.isArray(v) ? v : []),
  ApiClient: {
    customers: async () => [
      { name: 'salim al-amri', phone: '+96890001122', order_count: 7, total_display: '', total_baisa: 12500, last_order_at: '2026-02-26T21:30:00Z' },
      { name: 'أحمد البلوشي', phone: '+96891234567', order_count: 2, total_display: '3.000 ر.ع', total_baisa: 3000, last_order_at: '2026-03-01T08:00:00Z' },
    ],
  },
}));
vi.mock('../services/session', () => ({ useAuth: () => ({ token: 'tok' }) }));

import { CustomersPage } from './customers_page';

afterEach(cleanup);

const names = () => Array.from(document.querySelectorAll('tbody tr td:first-child')).map((td) => td.textContent);
const chip = () => document.querySelector('.ui-stat-chip__value')!.textContent;

describe('CustomersPage', () => {
  it('filters by the middle of a phone and by name in any case, keeping the count in step', async () => {
    render(<LanguageProvider><CustomersPage /></LanguageProvider>);
    await act(async () => {});
    expect(names()).toEqual(['salim al-amri', 'أحمد البلوشي']);
    expect(screen.getByText('12.500 ر.ع')).toBeTruthy();
    expect(screen.getByText('2026-02-26')).toBeTruthy();
    const search = screen.getByPlaceholderText('بحث بالاسم أو الهاتف');
    fireEvent.input(search, { target: { value: '3456' } });
    expect(names()).toEqual(['أحمد البلوشي']);
    fireEvent.input(search, { target: { value: 'SALIM' } });
    expect(names()).toEqual(['salim al-amri']);
    expect(chip()).toBe('1');
    fireEvent.input(search, { target: { value: 'nobody' } });
    expect(screen.getByText('لا يوجد عملاء')).toBeTruthy();
    expect(chip()).toBe('0');
  });
});
