import type { Order } from '../services/records';

export function countText(value: unknown): string {
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '—';
}

export interface DeltaHint {
  arrow: '↑' | '↓' | null;
  text: string;
  positive: boolean;
}

export function deltaHint(delta: unknown, percentYesterday: string): DeltaHint {
  if (typeof delta !== 'number' || !Number.isFinite(delta)) return { arrow: null, text: '—', positive: false };
  return { arrow: delta >= 0 ? '↑' : '↓', text: `${Math.abs(delta)}${percentYesterday}`, positive: delta >= 0 };
}

// The leading figure of a money text, shown large, and the rest (the currency), small.
export function amountParts(amount: string | null | undefined): { figure: string; rest: string } {
  const trimmed = (amount ?? '').trim();
  if (trimmed === '') return { figure: '—', rest: '' };
  const m = /^[0-9.,]+/.exec(trimmed);
  if (!m) return { figure: trimmed, rest: '' };
  return { figure: m[0], rest: trimmed.slice(m[0].length).trim() };
}

// Keeps the selection while the order is still listed, else the first order.
export function keepSelection(orders: Order[], selected: string | null): string | null {
  if (selected !== null && orders.some((o) => o.id === selected)) return selected;
  return orders.length > 0 ? orders[0].id : null;
}
