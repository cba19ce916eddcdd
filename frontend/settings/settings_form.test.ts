// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readShopMe } from '../services/record_readers';
import type { Store } from '../services/record_types';
import { updateDay } from './opening_hours';
import { runSaveAll } from './save_all';
import {
  changeCount, changedGroups, coordinateText, cutPrefix, loadForm, loadPolicies, storeInfoBody, validateForm, type SettingsForm,
} from './settings_form';

const STORE: Store = {
  id: 's1', name: 'مكتبة النور', phone: '+96824123456', governorate: 'مسقط', wilayat: 'مطرح', area: 'روي', address: 'شارع روي',
  latitude: 23.5957, longitude: 58.5449, order_number_prefix: 'NR', is_active: true, device_confirm_phone: '+96891112233',
  opening_hours: [{ day_of_week: 2, open_time: '09:00', close_time: '13:00', is_closed: false }],
  auto_print_paid_orders: false, pay_at_pickup_print_policy: 'hold_until_paid', file_retention_policy: null, paid_orders_priority: 'high',
};

const count = (form: SettingsForm, store: unknown = STORE) => changeCount(changedGroups(form, store as Store));

describe('the form and its change count', () => {
  it('counts each changed group once, and editing a value back removes its group', () => {
    const form = loadForm(STORE);
    expect(count(form)).toBe(0);
    const edited = { ...form, name: 'مكتبة', phone: '+968 1', password: 'x', hours: updateDay(form.hours, 0, { is_closed: true }) };
    expect(changedGroups(edited, STORE)).toEqual({ storeInfo: true, security: true, hours: true });
    expect(count({ ...edited, name: form.name, phone: `  ${form.phone} ` })).toBe(2);
    expect(count({ ...edited, name: form.name, phone: form.phone, password: '', hours: form.hours })).toBe(0);
  });

  it.each<[string, Partial<SettingsForm>, number]>([
    ['the visibility switch', { visible: false }, 1],
    ['an emptied prefix equals the stored "#"', { prefix: ' ' }, 0],
    ['only the OTP phone, trimmed', { otpPhone: ' +96891112233 ' }, 0],
    ['a new OTP phone', { otpPhone: '+96899999999' }, 1],
    ['a confirmation alone', { confirmPassword: 'a' }, 1],
  ])('%s', (_name, patch, expected) => {
    const store = { ...STORE, order_number_prefix: '#' };
    expect(count({ ...loadForm(store), ...patch }, store)).toBe(expected);
  });

  it('fills the table defaults for a store without values, counting nothing', () => {
    const bare = { id: 'b', name: 'Bare' };
    const form = loadForm(bare);
    expect(form).toMatchObject({ phone: '', prefix: '#', latitude: '', visible: true, otpPhone: '' });
    expect(form.hours.every((d) => d.open_time === '08:00' && d.close_time === '22:00' && !d.is_closed)).toBe(true);
    expect(loadPolicies(bare)).toEqual({ autoPrint: true, pickupPolicy: 'require_approval', retention: 'twenty_four_hours', priority: 'urgent' });
    expect(count(form, bare)).toBe(0);
  });

  it('shows stored policy values as stored, also those outside the offered options', () => {
    expect(loadPolicies(STORE)).toEqual({ autoPrint: false, pickupPolicy: 'hold_until_paid', retention: 'twenty_four_hours', priority: 'high' });
  });
});

// The store as the session holds it: read by the real reading layer.
const arrived = (fields: Record<string, unknown>) => readShopMe({ store: { ...STORE, ...fields } }).store;

describe('coordinates', () => {
  it.each<[unknown, string]>([
    [23.5957, '23.5957'], [58.0, '58'], ['23.58', '23.58'], [' 23.580 ', '23.58'], ['-1e-3', '-0.001'],
    ['', ''], ['23,5', ''], ['abc', ''], [null, ''], [Number.NaN, ''],
  ])('%j is shown as %j', (sent, text) => {
    expect(loadForm(arrived({ latitude: sent })).latitude).toBe(text);
    expect(coordinateText(arrived({ longitude: sent }).longitude)).toBe(text);
  });

  it('keeps a location stored as numeric text: nothing counted, the numbers sent again', () => {
    const store = arrived({ latitude: '23.5880', longitude: '58.38' });
    const form = loadForm(store);
    expect(form.latitude).toBe('23.588');
    expect(count(form, store)).toBe(0);
    expect(storeInfoBody({ ...form, name: 'x' }, store)).toMatchObject({ latitude: 23.588, longitude: 58.38 });
  });

  it.each<[string, Record<string, unknown>, Partial<SettingsForm>, object]>([
    ['an unreadable location the operator left alone is not sent', { latitude: 'N 23°', longitude: { deg: 58 } }, {}, {}],
    ['one unreadable half is left out, the other sent', { latitude: 'N 23°' }, {}, { longitude: 58.5449 }],
    ['a location the operator set replaces it', { latitude: 'N 23°', longitude: 'E 58°' }, { latitude: '23.6', longitude: '58.4' },
      { latitude: 23.6, longitude: 58.4 }],
    ['a stored none is sent as none', { latitude: null, longitude: null }, {}, { latitude: null, longitude: null }],
    ['a location the operator cleared is sent as none', {}, { latitude: '', longitude: ' ' }, { latitude: null, longitude: null }],
  ])('%s', (_name, fields, edits, location) => {
    const store = arrived(fields);
    const body = storeInfoBody({ ...loadForm(store), name: 'x', ...edits }, store);
    const sent = Object.fromEntries(Object.entries(body).filter(([key]) => key === 'latitude' || key === 'longitude'));
    expect(sent).toEqual(location);
  });
});

describe('the prefix', () => {
  it.each([['ABCDEFGHIJ', 'ABCDEFGH'], ['#NR', '#NR'], ['مكتبةالنور١٢', 'مكتبةالن'], ['😀😀😀😀😀😀😀😀😀', '😀😀😀😀😀😀😀😀']])('%s is cut to %s', (typed, kept) => {
    expect(cutPrefix(typed)).toBe(kept);
  });

  it('a stored prefix longer than 8 is loaded whole; an empty prefix is saved as "#"', () => {
    expect(loadForm({ ...STORE, order_number_prefix: 'LONGPREFIX1' }).prefix).toBe('LONGPREFIX1');
    expect(storeInfoBody({ ...loadForm(STORE), prefix: '  ' }, STORE).order_number_prefix).toBe('#');
  });
});

describe('validateForm', () => {
  const form = loadForm(STORE);
  it.each<[string, Partial<SettingsForm>, string | null]>([
    ['a blank name first, before any password problem', { name: '  ', password: '1' }, 'settings.name_required'],
    ['only the OTP phone changed needs a password', { otpPhone: '+968' }, 'security.password_min_length'],
    ['the length is counted as typed, blanks included', { password: '  12 ', confirmPassword: '  12 ' }, 'security.password_min_length'],
    ['a short password before a mismatch', { password: '12345', confirmPassword: 'x' }, 'security.password_min_length'],
    ['then the confirmation', { password: '123456', confirmPassword: '123457' }, 'security.password_mismatch'],
    ['a matching password passes', { password: '123456', confirmPassword: '123456' }, null],
    ['a blank name passes when store information is unchanged', {}, null],
  ])('%s', (_name, patch, expected) => {
    const edited = { ...form, ...patch };
    expect(validateForm(edited, changedGroups(edited, STORE))).toBe(expected);
  });
});

describe('save all', () => {
  // A back end that stores what it is sent, failing the named step.
  function backEnd(failing: 'store' | 'security' | 'hours' | 'refresh' | null) {
    let stored: Store = structuredClone(STORE);
    const current = { store: structuredClone(STORE) };
    const sent: string[] = [];
    return {
      current,
      sent,
      steps: {
        updateStore: async (body: object) => {
          const step = 'opening_hours' in body ? 'hours' : 'store';
          sent.push(`${step}:${Object.keys(body).length}`);
          if (failing === step) throw new Error('فشل الخادم');
          stored = { ...stored, ...body };
        },
        setDeviceSecurity: async (body: { device_confirm_phone: string }) => {
          sent.push('security');
          if (failing === 'security') throw new Error('');
          stored = { ...stored, device_confirm_phone: body.device_confirm_phone };
        },
        refreshMe: async () => {
          const first = !sent.includes('reload');
          sent.push('reload');
          if (failing === 'refresh' && first) throw new Error('offline');
          current.store = structuredClone(stored);
        },
        onSecuritySaved: () => sent.push('cleared'),
        onFailed: () => sent.push('told'),
      },
    };
  }

  const all = (form: SettingsForm): SettingsForm => ({
    ...form, name: 'النور الجديدة', password: 'secret1', confirmPassword: 'secret1', hours: updateDay(form.hours, 1, { open_time: '10:00' }),
  });

  it.each<[string, 'store' | 'security' | 'hours' | 'refresh' | null, string[], boolean, number]>([
    // the failure is told first: the reload after it may take its whole time limit
    ['nothing fails', null, ['store:10', 'security', 'cleared', 'hours:1', 'reload'], true, 0],
    ['store information fails: nothing else is sent', 'store', ['store:10', 'told', 'reload'], false, 3],
    ['device security fails: store information stays saved, the hours are not sent', 'security',
      ['store:10', 'security', 'told', 'reload'], false, 2],
    ['the hours fail', 'hours', ['store:10', 'security', 'cleared', 'hours:1', 'told', 'reload'], false, 1],
    ['the closing refresh fails: reported, then refreshed silently', 'refresh',
      ['store:10', 'security', 'cleared', 'hours:1', 'reload', 'told', 'reload'], false, 0],
  ])('%s', async (_name, failing, sent, ok, countAfter) => {
    const api = backEnd(failing);
    let form = all(loadForm(STORE));
    const outcome = await runSaveAll(form, STORE, changedGroups(form, STORE), {
      ...api.steps,
      onSecuritySaved: () => {
        api.steps.onSecuritySaved();
        form = { ...form, password: '', confirmPassword: '' };
      },
    });
    expect(api.sent).toEqual(sent);
    expect(outcome.ok).toBe(ok);
    expect(count(form, api.current.store)).toBe(countAfter);
  });

  it('sends only the changed groups, the store information with all ten keys', async () => {
    const api = backEnd(null);
    const form = { ...loadForm(STORE), visible: false };
    const bodies: object[] = [];
    await runSaveAll(form, STORE, changedGroups(form, STORE), { ...api.steps, updateStore: async (b) => void bodies.push(b) });
    expect(bodies).toEqual([{
      name: 'مكتبة النور', phone: '+96824123456', governorate: 'مسقط', wilayat: 'مطرح', area: 'روي', address: 'شارع روي',
      order_number_prefix: 'NR', latitude: 23.5957, longitude: 58.5449, is_active: false,
    }]);
  });
});
