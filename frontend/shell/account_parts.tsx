// The rows both cards of the account page are made of; the cards are
// store_card.tsx and device_card.tsx, the state they show is use_account.ts.
import type { ComponentChildren } from 'preact';
import { cx } from '../ui';

type PolicyTone = 'neutral' | 'success' | 'warning' | 'info';

export function orDash(value: string | number | null | undefined): string {
  return value === null || value === undefined || value === '' ? '—' : String(value);
}

export function AccountCardHeader({ title, icon, trailing }: { title: ComponentChildren; icon: ComponentChildren; trailing?: ComponentChildren }) {
  return (
    <div class="account-card__header">
      <span class="account-card__icon">{icon}</span>
      <h2 class="account-card__title">{title}</h2>
      {trailing != null && <span class="account-card__trailing">{trailing}</span>}
    </div>
  );
}

type InfoRowProps = { label: ComponentChildren; children?: ComponentChildren; dir?: 'ltr'; icon?: ComponentChildren; tooltip?: string };

export function InfoRow({ label, children, dir, icon, tooltip: given }: InfoRowProps) {
  const tooltip = given ?? (typeof children === 'string' ? children : undefined);
  return (
    <div class="account-row">
      <span class="account-row__label">
        {icon != null && <span class="account-row__icon">{icon}</span>}
        {label}
      </span>
      <span class="account-row__value" title={tooltip}>
        {dir === 'ltr' ? <bdi dir="ltr">{children}</bdi> : children}
      </span>
    </div>
  );
}

export function PolicyTile({ label, value, tone = 'neutral' }: { label: ComponentChildren; value: ComponentChildren; tone?: PolicyTone }) {
  return (
    <div class={cx('account-policy', `account-policy--${tone}`)}>
      <span class="account-policy__label">{label}</span>
      <span class="account-policy__value">{value}</span>
    </div>
  );
}
