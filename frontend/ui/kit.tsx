import type { ComponentChildren, JSX } from 'preact';
import { forwardRef } from 'preact/compat';
import { cx, type ExtraClass } from './classes';

export type ButtonVariant = 'primary' | 'secondary' | 'danger' | 'ghost';
export type Tone = 'neutral' | 'success' | 'warning' | 'danger' | 'info';

type ButtonProps = Omit<JSX.HTMLAttributes<HTMLButtonElement>, 'class' | 'className'> &
  ExtraClass & { variant?: ButtonVariant; type?: 'button' | 'submit' | 'reset'; disabled?: boolean };

export function Button({ variant = 'primary', type = 'button', class: c1, className: c2, ...rest }: ButtonProps) {
  return <button type={type} class={cx('ui-btn', `ui-btn--${variant}`, c1, c2)} {...rest} />;
}

export function Badge({ tone = 'neutral', children }: { tone?: Tone; children?: ComponentChildren }) {
  return <span class={cx('ui-badge', tone !== 'neutral' && `ui-badge--${tone}`)}>{children}</span>;
}

type CardProps = Omit<JSX.HTMLAttributes<HTMLDivElement>, 'class' | 'className'> & ExtraClass;

export function Card({ class: c1, className: c2, ...rest }: CardProps) {
  return <div class={cx('ui-card', c1, c2)} {...rest} />;
}

type TextInputProps = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, 'class' | 'className'> & ExtraClass;

export const TextInput = forwardRef<HTMLInputElement, TextInputProps>(function TextInput(
  { class: c1, className: c2, type = 'text', ...rest },
  ref,
) {
  return <input ref={ref} type={type} class={cx('ui-input', c1, c2)} {...rest} />;
});

export function EmptyState({ title, detail }: { title: ComponentChildren; detail?: ComponentChildren }) {
  return (
    <div class="ui-empty">
      <div class="ui-empty__title">{title}</div>
      {detail != null && detail !== '' && <div class="ui-empty__detail">{detail}</div>}
    </div>
  );
}

export function StatChip({ value, label }: { value: ComponentChildren; label: ComponentChildren }) {
  return (
    <span class="ui-stat-chip">
      <span class="ui-stat-chip__value">{value}</span>
      <span class="ui-stat-chip__label">{label}</span>
    </span>
  );
}

type PageHeaderProps = {
  icon?: ComponentChildren;
  title: ComponentChildren;
  description?: ComponentChildren;
  actions?: ComponentChildren;
  filters?: ComponentChildren;
};

export function PageHeader({ icon, title, description, actions, filters }: PageHeaderProps) {
  return (
    <header class="ui-page-header">
      <div class="ui-page-header__row">
        <div class="ui-page-header__lead">
          <div class="ui-page-header__heading">
            {icon}
            <h1 class="ui-page-header__title">{title}</h1>
          </div>
          {description != null && description !== '' && <p class="ui-page-header__description">{description}</p>}
        </div>
        {actions != null && <div class="ui-page-header__actions">{actions}</div>}
      </div>
      {filters != null && <div class="ui-page-header__filters">{filters}</div>}
    </header>
  );
}
