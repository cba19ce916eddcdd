// The settings screen's own small controls: card headers, switches, labelled fields.
import type { ComponentChildren } from 'preact';
import { useLanguage } from '../i18n/language';
import { cx, SelectMenu, type SelectOption } from '../ui';

export function SettingsCardHeader({ title, icon, trailing }: { title: ComponentChildren; icon: ComponentChildren; trailing?: ComponentChildren }) {
  return (
    <div class="settings-card__header">
      <span class="settings-card__icon">{icon}</span>
      <h2 class="settings-card__title">{title}</h2>
      {trailing != null && <div class="settings-card__trailing">{trailing}</div>}
    </div>
  );
}

export interface ToggleSwitchProps {
  checked: boolean;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
  onLabel?: string;
  offLabel?: string;
  compact?: boolean;
  'aria-label'?: string;
}

export function ToggleSwitch({ checked, disabled, onChange, onLabel, offLabel, compact = false, 'aria-label': label }: ToggleSwitchProps) {
  const { t } = useLanguage();
  const track = <span class={cx('toggle__track', checked && 'toggle__track--on')}><span class="toggle__knob" /></span>;
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      class={cx('toggle', compact ? 'toggle--compact' : 'toggle--full', checked && 'toggle--on')}
      onClick={() => onChange(!checked)}
    >
      {!compact && <span class="toggle__text">{checked ? onLabel ?? t('common.on') : offLabel ?? t('common.off')}</span>}
      {track}
    </button>
  );
}

export function SettingRow(props: { title: string; description: string; checked: boolean; disabled?: boolean; onChange: (checked: boolean) => void }) {
  return (
    <div class="setting-row">
      <div class="setting-row__text">
        <div class="setting-row__title">{props.title}</div>
        <div class="setting-row__description">{props.description}</div>
      </div>
      <ToggleSwitch checked={props.checked} disabled={props.disabled} onChange={props.onChange} aria-label={props.title} />
    </div>
  );
}

export function FieldLabel({ label, class: extra, children }: { label: string; class?: string; children?: ComponentChildren }) {
  return (
    <label class={cx('field-label', extra)}>
      <span class="field-label__caption">{label}</span>
      {children}
    </label>
  );
}

export function SelectField(props: { label: string; value: string; options: readonly SelectOption[]; disabled?: boolean; onChange: (value: string) => void }) {
  return (
    <div class="field-label">
      <span class="field-label__caption">{props.label}</span>
      <SelectMenu value={props.value} options={props.options} disabled={props.disabled} onChange={props.onChange} aria-label={props.label} />
    </div>
  );
}
