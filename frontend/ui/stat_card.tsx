import type { ComponentChildren } from 'preact';
import { Card } from './kit';

export type StatTone = 'primary' | 'success' | 'info' | 'warning';

export interface StatCardProps {
  label: string;
  value: ComponentChildren;
  hint?: ComponentChildren;
  icon: ComponentChildren;
  tone?: StatTone;
  hintPositive?: boolean;
}

export function StatCard({ label, value, hint, icon, tone = 'primary', hintPositive = false }: StatCardProps) {
  return (
    <Card class="stat-card">
      <div class="stat-card__top">
        <span class="stat-card__label" title={label}>{label}</span>
        <span class={`stat-card__icon stat-card__icon--${tone}`}>{icon}</span>
      </div>
      <div class="stat-card__value">{value}</div>
      {hint !== undefined && hint !== null && (
        <div class={`stat-card__hint${hintPositive ? ' stat-card__hint--positive' : ''}`}>{hint}</div>
      )}
    </Card>
  );
}

/** A card's hint with the arrow of a change, when there is one. */
export function StatHint({ arrow, text }: { arrow: string | null; text: string }) {
  return (
    <span class="stat-hint">
      {arrow && <span class="stat-hint__arrow">{arrow}</span>}
      <span>{text}</span>
    </span>
  );
}

// The leading figure of a money text, shown large, and the rest (the currency), small.
export function amountParts(amount: string | null | undefined): { figure: string; rest: string } {
  const trimmed = (amount ?? '').trim();
  if (trimmed === '') return { figure: '—', rest: '' };
  const m = /^[0-9.,]+/.exec(trimmed);
  if (!m) return { figure: trimmed, rest: '' };
  return { figure: m[0], rest: trimmed.slice(m[0].length).trim() };
}

export function AmountText({ amount }: { amount: string }) {
  const { figure, rest } = amountParts(amount);
  return (
    <span class="amount-text">
      <span class="amount-text__figure">{figure}</span>
      {rest !== '' && <span class="amount-text__rest">{rest}</span>}
    </span>
  );
}
