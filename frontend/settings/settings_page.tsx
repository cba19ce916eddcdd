// The store settings screen: profile, device security and working hours as
// pending edits saved together; printing policies saved on change; the
// interface language; the update button.
import { useEffect, useRef, useState } from 'preact/hooks';
import { useLanguage, type Language } from '../i18n/language';
import { errorText } from '../services/api';
import { ApiClient } from '../services/api_client';
import { APP_VERSION } from '../services/config';
import type { StoreUpdate } from '../services/records';
import { useAuth } from '../services/session';
import { useMounted } from '../services/use_mounted';
import { useToast } from '../ui/toast';
import { pickupPolicyLabel, priorityLabel, retentionLabel } from '../services/vocabulary';
import { Badge, Button, Card, PageHeader, TextInput } from '../ui/kit';
import { Icons } from '../ui/icons';
import { FieldLabel, SelectField, SettingRow, SettingsCardHeader, ToggleSwitch } from './controls';
import { HoursEditor } from './hours_editor';
import { MapLocationPicker, type PickedLocation } from './map_picker';
import { updateDay } from './opening_hours';
import { runSaveAll } from './save_all';
import {
  changeCount, changedGroups, coordinateValue, cutPrefix, loadForm, loadKey, loadPolicies, validateForm,
  PAID_PRIORITIES, PAY_AT_PICKUP_POLICIES, RETENTION_POLICIES, type Policies, type SettingsForm,
} from './settings_form';
import { UpdateButton } from './update_button';
import './settings.css';

const NO_CHANGES = { storeInfo: false, security: false, hours: false };

// The three policy selects: the form field, the store key sent, the options and the texts.
const POLICY_SELECTS = [
  { field: 'pickupPolicy', key: 'pay_at_pickup_print_policy', codes: PAY_AT_PICKUP_POLICIES, codeLabel: pickupPolicyLabel,
    label: 'ops.pay_at_pickup', saved: 'ops.pickup_policy_saved' },
  { field: 'retention', key: 'file_retention_policy', codes: RETENTION_POLICIES, codeLabel: retentionLabel,
    label: 'ops.file_retention', saved: 'ops.retention_saved' },
  { field: 'priority', key: 'paid_orders_priority', codes: PAID_PRIORITIES, codeLabel: priorityLabel,
    label: 'ops.paid_priority', saved: 'ops.priority_saved' },
] as const;

export function SettingsPage() {
  const { token, me, refreshMe } = useAuth();
  const { t, language, setLanguage } = useLanguage();
  const { push } = useToast();
  const store = me?.store ?? null;

  const [form, setForm] = useState<SettingsForm>(() => loadForm(null));
  const [policies, setPolicies] = useState<Policies>(() => loadPolicies(null));
  const [loaded, setLoaded] = useState(false);
  const [saving, setSaving] = useState(false);
  const [policySaving, setPolicySaving] = useState(false);
  const lastLoad = useRef<string | null>(null);
  const savingRef = useRef(false);
  const policyRef = useRef(false);
  const mounted = useMounted();

  const toast = (title: string, tone: 'success' | 'danger') => push({ title, tone, osNotify: false });

  // The form is filled once per token and store; until then it shows the
  // defaults, locked, so that nothing blank can be saved over the store.
  useEffect(() => {
    if (!store) return;
    const key = loadKey(token, store.id);
    if (key === lastLoad.current) return;
    lastLoad.current = key;
    setForm(loadForm(store));
    setPolicies(loadPolicies(store));
    setLoaded(true);
  }, [token, store]);

  const groups = loaded && store ? changedGroups(form, store) : NO_CHANGES;
  const count = changeCount(groups);
  const locked = !loaded;
  const edit = <K extends keyof SettingsForm>(key: K, value: SettingsForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const input = (key: 'name' | 'phone' | 'governorate' | 'wilayat' | 'area' | 'address' | 'password' | 'confirmPassword' | 'otpPhone') =>
    (event: Event) => edit(key, (event.target as HTMLInputElement).value);

  const discardChanges = () => {
    setForm(loadForm(store));
    toast(t('settings.changes_discarded'), 'success');
  };

  const saveAll = async () => {
    if (!token || !loaded || count === 0 || savingRef.current) return;
    const problem = validateForm(form, groups);
    if (problem) {
      toast(t(problem), 'danger');
      return;
    }
    savingRef.current = true;
    setSaving(true);
    try {
      const outcome = await runSaveAll(form, groups, {
        updateStore: (body) => ApiClient.updateStore(token, body),
        setDeviceSecurity: (body) => ApiClient.setDeviceSecurity(token, body),
        refreshMe,
        onSecuritySaved: () => mounted() && setForm((f) => ({ ...f, password: '', confirmPassword: '' })),
      });
      if (outcome.ok) toast(t('settings.all_saved'), 'success');
      else toast(errorText(outcome.error, t('store.save_failed')), 'danger');
    } finally {
      savingRef.current = false;
      if (mounted()) setSaving(false);
    }
  };

  const savePolicy = async (change: Partial<Policies>, patch: StoreUpdate, successKey: string) => {
    if (policyRef.current) return;
    setPolicies((p) => ({ ...p, ...change }));
    if (!token) return;
    policyRef.current = true;
    setPolicySaving(true);
    try {
      await ApiClient.updateStore(token, patch);
      await refreshMe();
      toast(t(successKey), 'success');
    } catch (error) {
      toast(errorText(error, t('store.save_failed')), 'danger');
      await refreshMe().catch(() => {});
    } finally {
      policyRef.current = false;
      if (mounted()) setPolicySaving(false);
    }
  };

  const chooseLanguage = (next: string) => {
    const saved = t('language.saved');
    setLanguage(next as Language);
    toast(saved, 'success');
  };

  const pickLocation = (picked: PickedLocation) =>
    setForm((f) => ({
      ...f,
      latitude: String(picked.latitude),
      longitude: String(picked.longitude),
      governorate: picked.governorate || f.governorate,
      wilayat: picked.wilayat || f.wilayat,
      area: picked.area || f.area,
      address: picked.address || f.address,
    }));

  const options = (codes: readonly string[], label: (code: string, language: Language) => string) =>
    codes.map((code) => ({ value: code, label: label(code, language) }));
  const policyLocked = policySaving || !token || locked;

  return (
    <div class="page-fit settings-page">
      <PageHeader
        icon={Icons.settings({ size: 22 })}
        title={t('settings.title')}
        actions={
          <>
            {count > 0 && <Badge tone="warning">{count}</Badge>}
            <span class="settings-version" dir="ltr">v{APP_VERSION}</span>
            <UpdateButton toast={toast} />
          </>
        }
      />
      <div class="settings-grid">
        <div class="settings-column settings-column--first">
          <Card class="settings-card">
            <SettingsCardHeader icon={Icons.bag({ size: 13 })} title={t('settings.store_info')} />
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
                  onPick={pickLocation}
                  disabled={locked}
                />
              </div>
            </div>
            <div class="settings-card__footer">
              <span>{t('settings.visible')}</span>
              <ToggleSwitch
                compact
                checked={form.visible}
                disabled={saving || !token || locked}
                aria-label={t('store.visible_to_customers')}
                onChange={(visible) => edit('visible', visible)}
              />
            </div>
          </Card>
          <Card class="settings-card">
            <SettingsCardHeader icon={Icons.printer({ size: 13 })} title={t('settings.printing_ops')} />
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
        </div>
        <div class="settings-column settings-column--second">
          <Card class="settings-card">
            <SettingsCardHeader icon={Icons.settings({ size: 13 })} title={t('language.title')} />
            <div class="settings-card__body">
              <SelectField
                label={t('language.title')}
                value={language}
                options={[
                  { value: 'ar', label: t('language.arabic') },
                  { value: 'en', label: t('language.english') },
                ]}
                onChange={chooseLanguage}
              />
            </div>
          </Card>
          <Card class="settings-card">
            <SettingsCardHeader icon={Icons.settings({ size: 13 })} title={t('settings.device_security')} />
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
          <Card class="settings-card settings-card--hours">
            <SettingsCardHeader icon={Icons.clock({ size: 13 })} title={t('settings.working_hours')} />
            <div class="settings-card__scroll">
              <HoursEditor
                week={form.hours}
                disabled={locked}
                onChange={(day, change) => setForm((f) => ({ ...f, hours: updateDay(f.hours, day, change) }))}
              />
            </div>
          </Card>
        </div>
      </div>
      {count > 0 && (
        <div class="settings-unsaved" role="status">
          <Badge tone="warning">{count}</Badge>
          <span class="settings-unsaved__text">{t('settings.unsaved_changes')}</span>
          <Button variant="secondary" disabled={saving} onClick={discardChanges}>{t('settings.reset')}</Button>
          <Button disabled={saving || !token || locked} onClick={() => void saveAll()}>
            {t(saving ? 'settings.saving' : 'settings.save_all')}
          </Button>
        </div>
      )}
    </div>
  );
}
