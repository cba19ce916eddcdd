// The cards of the settings screen; the state they show and change is use_settings.ts.
import { useLanguage, type Language } from '../i18n/language';
import type { StoreUpdate } from '../services/record_types';
import { pickupPolicyLabel, priorityLabel, retentionLabel } from '../services/display_texts';
import { Badge, Button, Card, Icons, TextInput } from '../ui';
import { FieldLabel, SelectField, SettingRow, SettingsCardHeader, ToggleSwitch } from './controls';
import { HoursEditor } from './hours_editor';
import { MapLocationPicker } from './map_picker';
import { coordinateValue, cutPrefix, PAID_PRIORITIES, PAY_AT_PICKUP_POLICIES, RETENTION_POLICIES } from './settings_form';
import type { Settings } from './use_settings';

// The three policy selects: the form field, the store key sent, the options and the texts.
const POLICY_SELECTS = [
  { field: 'pickupPolicy', key: 'pay_at_pickup_print_policy', codes: PAY_AT_PICKUP_POLICIES, codeLabel: pickupPolicyLabel,
    label: 'ops.pay_at_pickup', saved: 'ops.pickup_policy_saved' },
  { field: 'retention', key: 'file_retention_policy', codes: RETENTION_POLICIES, codeLabel: retentionLabel,
    label: 'ops.file_retention', saved: 'ops.retention_saved' },
  { field: 'priority', key: 'paid_orders_priority', codes: PAID_PRIORITIES, codeLabel: priorityLabel,
    label: 'ops.paid_priority', saved: 'ops.priority_saved' },
] as const;

export function StoreInfoCard({ settings }: { settings: Settings }) {
  const { t } = useLanguage();
  const { form, locked, input, edit } = settings;
  return (
    <Card class="settings-card">
      <SettingsCardHeader icon={<Icons.bag size={13} />} title={t('settings.store_info')} />
      <div class="settings-fields">
        <FieldLabel label={t('field.name')}>
          <TextInput value={form.name} disabled={locked} onInput={input('name')} />
        </FieldLabel>
        <FieldLabel label={t('field.phone')}>
          <TextInput dir="ltr" placeholder="+968…" value={form.phone} disabled={locked} onInput={input('phone')} />
        </FieldLabel>
        <FieldLabel label={t('field.governorate')}>
          <TextInput value={form.governorate} disabled={locked} onInput={input('governorate')} />
        </FieldLabel>
        <FieldLabel label={t('field.wilayat')}>
          <TextInput value={form.wilayat} disabled={locked} onInput={input('wilayat')} />
        </FieldLabel>
        <FieldLabel label={t('field.area')}>
          <TextInput value={form.area} disabled={locked} onInput={input('area')} />
        </FieldLabel>
        <FieldLabel label={t('field.prefix')}>
          <TextInput
            dir="ltr"
            placeholder="#"
            value={form.prefix}
            disabled={locked}
            onInput={(event) => {
              const el = event.target as HTMLInputElement;
              const cut = cutPrefix(el.value);
              if (cut !== el.value) el.value = cut;
              edit('prefix', cut);
            }}
          />
        </FieldLabel>
        <FieldLabel label={t('field.address')} class="settings-fields__wide">
          <TextInput value={form.address} disabled={locked} onInput={input('address')} />
        </FieldLabel>
        <div class="settings-fields__wide">
          <MapLocationPicker
            latitude={coordinateValue(form.latitude)}
            longitude={coordinateValue(form.longitude)}
            onPick={settings.pickLocation}
            disabled={locked}
          />
        </div>
      </div>
      <div class="settings-card__footer">
        <span>{t('settings.visible')}</span>
        <ToggleSwitch
          compact
          checked={form.visible}
          disabled={!settings.canSave}
          aria-label={t('store.visible_to_customers')}
          onChange={(visible) => edit('visible', visible)}
        />
      </div>
    </Card>
  );
}

export function PrintingCard({ settings }: { settings: Settings }) {
  const { t, language } = useLanguage();
  const { policies, policyLocked, savePolicy } = settings;
  const options = (codes: readonly string[], label: (code: string, language: Language) => string) =>
    codes.map((code) => ({ value: code, label: label(code, language) }));
  return (
    <Card class="settings-card">
      <SettingsCardHeader icon={<Icons.printer size={13} />} title={t('settings.printing_ops')} />
      <div class="settings-card__body">
        <SettingRow
          title={t('ops.auto_print_paid')}
          description={t('ops.auto_print_paid_desc')}
          checked={policies.autoPrint}
          disabled={policyLocked}
          onChange={(on) =>
            void savePolicy({ autoPrint: on }, { auto_print_paid_orders: on }, on ? 'ops.auto_print_enabled' : 'ops.auto_print_disabled')
          }
        />
        <div class="settings-policies">
          {POLICY_SELECTS.map((select) => (
            <SelectField
              key={select.field}
              label={t(select.label)}
              value={policies[select.field]}
              options={options(select.codes, select.codeLabel)}
              disabled={policyLocked}
              onChange={(v) => void savePolicy({ [select.field]: v }, { [select.key]: v } as StoreUpdate, select.saved)}
            />
          ))}
        </div>
        <p class="settings-note">{t('ops.payment_note')}</p>
      </div>
    </Card>
  );
}

export function LanguageCard({ onChoose }: { onChoose: (language: string) => void }) {
  const { t, language } = useLanguage();
  return (
    <Card class="settings-card">
      <SettingsCardHeader icon={<Icons.settings size={13} />} title={t('language.title')} />
      <div class="settings-card__body">
        <SelectField
          label={t('language.title')}
          value={language}
          options={[
            { value: 'ar', label: t('language.arabic') },
            { value: 'en', label: t('language.english') },
          ]}
          onChange={onChoose}
        />
      </div>
    </Card>
  );
}

export function SecurityCard({ settings }: { settings: Settings }) {
  const { t } = useLanguage();
  const { form, locked, input } = settings;
  return (
    <Card class="settings-card">
      <SettingsCardHeader icon={<Icons.settings size={13} />} title={t('settings.device_security')} />
      <div class="settings-security">
        <FieldLabel label={t('security.otp_phone')}>
          <TextInput dir="ltr" placeholder="+968…" value={form.otpPhone} disabled={locked} onInput={input('otpPhone')} />
        </FieldLabel>
        <FieldLabel label={t('security.device_password')}>
          <TextInput type="password" dir="ltr" placeholder="••••••••" autocomplete="new-password" value={form.password} disabled={locked} onInput={input('password')} />
        </FieldLabel>
        <FieldLabel label={t('security.confirm_password')}>
          <TextInput type="password" dir="ltr" placeholder="••••••••" autocomplete="new-password" value={form.confirmPassword} disabled={locked} onInput={input('confirmPassword')} />
        </FieldLabel>
      </div>
    </Card>
  );
}

export function HoursCard({ settings }: { settings: Settings }) {
  const { t } = useLanguage();
  return (
    <Card class="settings-card settings-card--hours">
      <SettingsCardHeader icon={<Icons.clock size={13} />} title={t('settings.working_hours')} />
      <div class="settings-card__scroll">
        <HoursEditor week={settings.form.hours} disabled={settings.locked} onChange={settings.changeDay} />
      </div>
    </Card>
  );
}

/** The bar of pending edits: their count, reset and save all. */
export function UnsavedBar({ settings }: { settings: Settings }) {
  const { t } = useLanguage();
  const { count, saving } = settings;
  return (
    <div class="settings-unsaved" role="status">
      <Badge tone="warning">{count}</Badge>
      <span class="settings-unsaved__text">{t('settings.unsaved_changes')}</span>
      <Button variant="secondary" disabled={saving} onClick={settings.discardChanges}>{t('settings.reset')}</Button>
      <Button disabled={!settings.canSave} onClick={() => void settings.saveAll()}>
        {t(saving ? 'settings.saving' : 'settings.save_all')}
      </Button>
    </div>
  );
}
