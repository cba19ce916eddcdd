import type { Customer } from '../services/record_types';
import { baisaText, localizeMoney } from '../services/display_texts';
import type { Language } from '../i18n/language';

/** Customers whose name or phone holds the query anywhere, ignoring case; the back end's order kept. */
export function filterCustomers(customers: Customer[], query: string): Customer[] {
  const q = query.trim().toLowerCase();
  if (!q) return customers;
  return customers.filter((c) => (c.name ?? '').toLowerCase().includes(q) || (c.phone ?? '').toLowerCase().includes(q));
}

export function customerTotal(c: Pick<Customer, 'total_display' | 'total_baisa'>, currency: string, language: Language): string {
  if (typeof c.total_display === 'string' && c.total_display !== '') return localizeMoney(c.total_display, language);
  return typeof c.total_baisa === 'number' && Number.isFinite(c.total_baisa) ? baisaText(c.total_baisa, currency) : '—';
}

export function lastOrderDate(at: string | null | undefined): string {
  return typeof at === 'string' && at !== '' ? at.slice(0, 10) : '—';
}
