// Price entries of the pricing page: what counts as modified, what is sent,
// and which rows are busy.
import type { FinishingPrice, Pricing, PricingRule } from '../services/record_types';
import { typedBaisaText } from '../services/display_texts';

export type Entries = Record<string, string>;
export type RowKind = 'rule' | 'finish';

const isPrice = (stored: unknown): stored is number => typeof stored === 'number' && Number.isFinite(stored);

/** Each row's field: its stored price as decimal text, empty for a row without one. */
export function entriesOf(list: Array<{ id: string | number }>, price: (x: never) => number | undefined | null): Entries {
  const out: Entries = {};
  for (const item of list) {
    const stored = price(item as never);
    out[String(item.id)] = isPrice(stored) ? String(stored) : '';
  }
  return out;
}

export const ruleEntries = (p: Pricing | null) => entriesOf(p?.rules ?? [], (r: PricingRule) => r.price_per_page);
export const finishEntries = (p: Pricing | null) => entriesOf(p?.finishing ?? [], (f: FinishingPrice) => f.price_baisa);

/** Text comparison: "050" against a stored 50 is a change; a row without a stored price always needs one saved. */
export function isModified(stored: number | undefined | null, entry: string | undefined): boolean {
  return !isPrice(stored) || String(stored) !== (entry ?? '');
}

export function unsavedCount(pricing: Pricing | null, rules: Entries, finishing: Entries): number {
  if (!pricing) return 0;
  const r = pricing.rules.filter((x) => isModified(x.price_per_page, rules[String(x.id)])).length;
  const f = pricing.finishing.filter((x) => isModified(x.price_baisa, finishing[String(x.id)])).length;
  return r + f;
}

/** The entry as a number: blanks around ignored, an empty entry is 0. */
export function enteredValue(entry: string | undefined): number {
  const text = (entry ?? '').trim();
  return text === '' ? 0 : Number(text);
}

/** The whole baisa to send, or null when the entry is not a price. */
export function priceToSend(entry: string | undefined): number | null {
  const value = enteredValue(entry);
  if (!Number.isFinite(value) || value < 0) return null;
  return Math.floor(value + 0.5);
}

export function convertedText(entry: string | undefined, currency: string): string {
  return typedBaisaText(enteredValue(entry), currency);
}

export const priceMarker = (id: string | number) => String(id);
export const switchMarker = (kind: RowKind, id: string | number) => `toggle-${kind}-${id}`;

/**
 * Operations in progress, by marker. Each row is busy while one of its own
 * operations runs, whatever other rows start or finish meanwhile.
 */
export function isRowBusy(running: ReadonlySet<string>, kind: RowKind, id: string | number): boolean {
  return running.has(priceMarker(id)) || running.has(switchMarker(kind, id));
}

export function withMarker(running: ReadonlySet<string>, marker: string, on: boolean): Set<string> {
  const next = new Set(running);
  if (on) next.add(marker);
  else next.delete(marker);
  return next;
}

/** A copy of the pricing with one row's visibility set. */
export function withActive(pricing: Pricing, kind: RowKind, id: string | number, active: boolean): Pricing {
  if (kind === 'rule') return { ...pricing, rules: pricing.rules.map((r) => (r.id === id ? { ...r, is_active: active } : r)) };
  return { ...pricing, finishing: pricing.finishing.map((f) => (f.id === id ? { ...f, is_active: active } : f)) };
}
