import type { ComponentChildren } from 'preact';
import { Card } from '../ui';
import { amountParts } from './dashboard_rules';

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

export function AmountText({ amount }: { amount: string }) {
  const { figure, rest } = amountParts(amount);
  return (
    <span class="amount-text">
      <span class="amount-text__figure">{figure}</span>
      {rest !== '' && <span class="amount-text__rest">{rest}</span>}
    </span>
  );
}
