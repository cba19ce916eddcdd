import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { session } from './doubles.test_support';

const api = vi.hoisted(() => ({ pairStart: vi.fn(), pairConfirm: vi.fn() }));
vi.mock('../services/session', async () => (await import('./doubles.test_support')).sessionModule());
vi.mock('../services/api_client', () => ({ ApiClient: api }));

import { LanguageProvider } from '../i18n/language';
import { PairingScreen } from './pairing';
import { MemoryRouter, useRouter, type RouterValue } from '../services/router';

let router: RouterValue;
function Spy() {
  router = useRouter();
  return null;
}

function mount() {
  render(
    <MemoryRouter initialPath="/login">
      <Spy />
      <LanguageProvider>
        <PairingScreen />
      </LanguageProvider>
    </MemoryRouter>,
  );
}

const field = (name: string) => document.querySelector(`input[name="${name}"]`) as HTMLInputElement;
const type = (name: string, value: string) => act(() => void fireEvent.input(field(name), { target: { value } }));
const submit = async () => {
  await act(async () => {
    fireEvent.submit(document.querySelector('form')!);
  });
};
const errorLine = () => document.querySelector('.pairing__error')?.textContent ?? null;

async function startWith(slug = 'al-noor', password = 'secret1') {
  type('store_slug', slug);
  type('device_password', password);
  await submit();
}

beforeEach(() => {
  session.reset();
  api.pairStart.mockReset().mockResolvedValue({ challenge_id: 'ch-1', phone_hint: '+968 ****12', dev_code: '123456' });
  api.pairConfirm.mockReset().mockResolvedValue({ device_token: 'tok-1' });
});
afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('pairing screen', () => {
  it.each([
    ['   ', 'secret1', 'أدخل معرّف المكتبة'],
    ['al-noor', '      ', 'كلمة مرور الجهاز يجب أن تكون 6 أحرف على الأقل'],
  ])('refuses slug %j / password %j before any request', async (slug, password, text) => {
    mount();
    await startWith(slug, password);
    expect(errorLine()).toBe(text);
    expect(api.pairStart).not.toHaveBeenCalled();
  });

  it('sends the slug trimmed in lower case, the password as typed and the default name; the dev code pre-fills', async () => {
    mount();
    expect(document.activeElement).toBe(field('store_slug'));
    type('device_name', '  ');
    await startWith('  Al-Noor ', '  secret  ');
    expect(api.pairStart).toHaveBeenCalledWith({ store_slug: 'al-noor', device_password: '  secret  ', device_name: 'جهاز الكاونتر' });
    expect(field('otp_code').value).toBe('123456');
    expect(document.activeElement).toBe(field('otp_code'));
    expect(screen.getByText(/وضع تجريبي — الرمز:/).textContent).toBe('وضع تجريبي — الرمز: 123456');
    expect(document.querySelector('.pairing__intro')!.textContent).toBe('أدخل الرمز المرسل إلى +968 ****12.');

    await submit();
    expect(api.pairConfirm).toHaveBeenCalledWith({ challenge_id: 'ch-1', code: '123456' });
    expect(session.login).toHaveBeenCalledWith('tok-1');
    expect(router.entries).toEqual(['/']);
  });

  it('keeps only ASCII digits in the code field, at most six', async () => {
    api.pairStart.mockResolvedValue({ challenge_id: 'ch-1', phone_hint: '' });
    mount();
    await startWith();
    expect(document.querySelector('.pairing__intro')!.textContent).toBe('أدخل الرمز المرسل إلى رقم المكتبة.');
    expect(document.querySelector('.pairing__dev')).toBeNull();
    type('otp_code', 'a1٢ 2-3۴45678');
    expect(field('otp_code').value).toBe('123456');
    type('otp_code', '12');
    await submit();
    expect(errorLine()).toBe('أدخل رمز التأكيد كاملاً');
    expect(api.pairConfirm).not.toHaveBeenCalled();
  });

  it('Back keeps what was typed, forgets the code, and a new start uses the new challenge', async () => {
    mount();
    await startWith('al-noor', 'secret1');
    act(() => void fireEvent.click(screen.getByRole('button', { name: 'رجوع' })));
    expect(field('store_slug').value).toBe('al-noor');
    expect(field('device_password').value).toBe('secret1');
    api.pairStart.mockResolvedValue({ challenge_id: 'ch-2', phone_hint: 'x' });
    await submit();
    expect(field('otp_code').value).toBe('');
    type('otp_code', '9876');
    await submit();
    expect(api.pairConfirm).toHaveBeenLastCalledWith({ challenge_id: 'ch-2', code: '9876' });
  });

  it('a 401 after confirmation shows the session text and stays on the code step', async () => {
    const text = 'انتهت الجلسة أو غير مصرح. سجّل الدخول مجدداً.';
    session.login.mockRejectedValue(new Error(text));
    mount();
    await startWith();
    await submit();
    expect(errorLine()).toBe(text);
    expect(field('otp_code')).toBeTruthy();
    expect(router.entries).toEqual(['/login']);
  });

  it.each([
    ['a failure without text gives the step fallback', new Error(''), 'تعذر إرسال رمز التأكيد. حاول مجدداً.'],
    ['a short server text passes through', new Error('المكتبة غير موجودة'), 'المكتبة غير موجودة'],
  ])('%s', async (_name, failure, text) => {
    api.pairStart.mockRejectedValue(failure);
    mount();
    await startWith();
    expect(errorLine()).toBe(text);
    expect(field('store_slug')).toBeTruthy();
  });

  it('disables the buttons while the session is loading and shows its error', async () => {
    mount();
    act(() => session.set({ loading: true, error: 'تعذر تسجيل الدخول. حاول مجدداً.' }));
    expect((screen.getByRole('button', { name: 'إرسال رمز التأكيد' }) as HTMLButtonElement).disabled).toBe(true);
    expect(errorLine()).toBe('تعذر تسجيل الدخول. حاول مجدداً.');
  });

  it('leads straight home when a token exists', () => {
    session.set({ token: 'tok' });
    mount();
    expect(router.entries).toEqual(['/']);
    expect(document.querySelector('form')).toBeNull();
  });
});
