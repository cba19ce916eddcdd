// The save-all run: the changed groups in their fixed order, each awaited,
// stopping at the first failure.
import type { OpeningHoursDay, Store, StoreUpdate } from '../services/record_types';
import { securityBody, storeInfoBody, type ChangedGroups, type SettingsForm } from './settings_form';

export interface SaveSteps {
  updateStore: (body: StoreUpdate) => Promise<void>;
  setDeviceSecurity: (body: { device_password: string; device_confirm_phone: string }) => Promise<void>;
  refreshMe: () => Promise<void>;
  /** Called as soon as device security is stored: the password fields are emptied then. */
  onSecuritySaved: () => void;
  /** Called at once when a step fails, before the reload that follows (which may take its whole time limit offline). */
  onFailed: (error: unknown) => void;
}

export type SaveOutcome = { ok: true } | { ok: false; error: unknown };

export async function runSaveAll(
  form: SettingsForm, store: Store | null, groups: ChangedGroups, steps: SaveSteps,
): Promise<SaveOutcome> {
  try {
    if (groups.storeInfo) await steps.updateStore(storeInfoBody(form, store));
    if (groups.security) {
      await steps.setDeviceSecurity(securityBody(form));
      steps.onSecuritySaved();
    }
    if (groups.hours) await steps.updateStore({ opening_hours: form.hours.map(copyDay) });
    await steps.refreshMe();
    return { ok: true };
  } catch (error) {
    steps.onFailed(error);
    // What was stored before the failure moves the baselines; a second
    // failure to reload is not worth a second message.
    await steps.refreshMe().catch(() => {});
    return { ok: false, error };
  }
}

const copyDay = (d: OpeningHoursDay): OpeningHoursDay => ({
  day_of_week: d.day_of_week,
  open_time: d.open_time,
  close_time: d.close_time,
  is_closed: d.is_closed,
});

