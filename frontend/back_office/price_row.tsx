import type { ComponentChildren } from 'preact';
import { useLanguage } from '../i18n/language';
import { Badge, IsolatedNumbers } from '../ui';
import { convertedText, isModified } from './pricing_rules';

export function VisibilitySwitch({ on, disabled, onChange }: { on: boolean; disabled: boolean; onChange: (next: boolean) => void }) {
  const { t } = useLanguage();
  return (
    <button type="button" role="switch" aria-checked={on} disabled={disabled}
      class={`visibility-switch${on ? ' visibility-switch--on' : ''}`}
      title={t(on ? 'pricing.show_title' : 'pricing.hide_title')}
      onClick={(e) => {
        e.stopPropagation();
        onChange(!on);
      }}>
      <span class="visibility-switch__label">{t(on ? 'pricing.visible' : 'pricing.hidden')}</span>
      <span class="visibility-switch__track" aria-hidden="true"><span class="visibility-switch__knob" /></span>
    </button>
  );
}

export interface PriceRowProps {
  id: string | number;
  title: string;
  icon: ComponentChildren;
  tone: 'primary' | 'warning' | 'success';
  display: string;
  stored: number | undefined | null;
  entry: string | undefined;
  active: boolean;
  busy: boolean;
  onEntry: (text: string) => void;
  onSave: () => void;
  onToggle: (next: boolean) => void;
}

export function PriceRow(props: PriceRowProps) {
  const { t } = useLanguage();
  const modified = isModified(props.stored, props.entry);
  const converted = convertedText(props.entry, t('common.currency_omr'));
  const look = !props.active ? 'price-row--inactive' : modified ? 'price-row--modified' : '';
  return (
    <div class={`price-row ${look}`} data-row-id={props.id}>
      <span class={`price-row__icon price-row__icon--${props.tone}`}>{props.icon}</span>
      <div class="price-row__text">
        <div class="price-row__title-line">
          <span class="price-row__title truncate">{props.title}</span>
          {modified && <Badge tone="info">{t('pricing.modified')}</Badge>}
        </div>
        <div class="price-row__current truncate" title={`${props.display} · ≈ ${converted}`}>
          {t('pricing.current')} <IsolatedNumbers text={props.display} />
          {converted !== '—' && converted !== props.display && <> · ≈ <IsolatedNumbers text={converted} /></>}
        </div>
      </div>
      <div class="price-row__controls">
        <VisibilitySwitch on={props.active} disabled={props.busy} onChange={props.onToggle} />
        <input class="ui-input price-row__input" dir="ltr" inputMode="numeric" aria-label={t('pricing.price_baisa_aria')}
          value={props.entry ?? ''} onInput={(e) => props.onEntry((e.currentTarget as HTMLInputElement).value)} />
        <button type="button" class="ui-btn ui-btn--primary price-row__save" disabled={props.busy || !modified} onClick={props.onSave}>
          {props.busy ? '…' : t('pricing.save')}
        </button>
      </div>
    </div>
  );
}
