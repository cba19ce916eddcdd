// The store settings screen's state: profile, device security and working
// hours as pending edits saved together; printing policies saved on change;
// the interface language.
import { useEffect, useRef, useState } from 'preact/hooks';
import { useLanguage, type Language } from '../i18n/language';
import { errorText } from '../services/error_texts';
import { ApiClient } from '../services/api_client';
import type { StoreUpdate } from '../services/record_types';
import { useAuth } from '../services/session';
import { useMounted } from '../services/use_mounted';
import { useToast } from '../ui';
import type { PickedLocation } from './use_map_dialog';
import { updateDay, type DayChange } from './opening_hours';
import { runSaveAll } from './save_all';
import { changeCount, changedGroups, loadForm, loadKey, loadPolicies, validateForm, type Policies, type SettingsForm } from './settings_form';

const NO_CHANGES = { storeInfo: false, security: false, hours: false };

export type TextField = 'name' | 'phone' | 'governorate' | 'wilayat' | 'area' | 'address' | 'password' | 'confirmPassword' | 'otpPhone';
export type Toast = (title: string, tone: 'success' | 'danger') => void;

export function useSettings() {
  const { token, me, refreshMe } = useAuth();
  const { t, setLanguage } = useLanguage();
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

  const toast: Toast = (title, tone) => push({ title, tone, osNotify: false });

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
  const input = (key: TextField) => (event: Event) => edit(key, (event.target as HTMLInputElement).value);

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
      const outcome = await runSaveAll(form, store, groups, {
        updateStore: (body) => ApiClient.updateStore(token, body),
        setDeviceSecurity: (body) => ApiClient.setDeviceSecurity(token, body),
        refreshMe,
        onSecuritySaved: () => mounted() && setForm((f) => ({ ...f, password: '', confirmPassword: '' })),
        onFailed: (error) => toast(errorText(error, t('store.save_failed')), 'danger'),
      });
      if (outcome.ok) toast(t('settings.all_saved'), 'success');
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

  const changeDay = (day: number, change: DayChange) => setForm((f) => ({ ...f, hours: updateDay(f.hours, day, change) }));

  return {
    form, policies, count, locked, saving, toast,
    /** Saving is possible: a token, the store record, and no save running. */
    canSave: !saving && !!token && !locked,
    policyLocked: policySaving || !token || locked,
    edit, input, discardChanges, saveAll, savePolicy, chooseLanguage, pickLocation, changeDay,
  };
}

export type Settings = ReturnType<typeof useSettings>;
