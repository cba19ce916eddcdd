// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { credentialsError, filterCode, otpError, pairStartBody } from './pairing_rules';

describe('pairing rules', () => {
  it.each([
    ['123456', '123456'],
    ['12a3 4-5', '12345'],
    ['١٢٣٤٥٦', ''],
    ['1234567', '123456'],
    ['۱2۲3', '23'],
  ])('code field %j keeps %j', (typed, kept) => expect(filterCode(typed)).toBe(kept));

  it.each([
    [{ slug: '   ', password: 'secret1', deviceName: '' }, 'login.error_store_slug'],
    [{ slug: 'al-noor', password: '      ', deviceName: '' }, 'login.error_password_length'],
    [{ slug: 'al-noor', password: ' 12345 ', deviceName: '' }, 'login.error_password_length'],
    [{ slug: 'al-noor', password: ' 123456 ', deviceName: '' }, null],
  ])('credentials %j give %j', (c, key) => expect(credentialsError(c)).toBe(key));

  it.each([
    [null, '123456', 'login.error_otp_missing'],
    ['ch', ' 123 ', 'login.error_otp_length'],
    ['ch', '1234', null],
  ])('challenge %j with code %j gives %j', (challenge, code, key) => expect(otpError(challenge, code)).toBe(key));

  it('sends the slug trimmed in lower case, the password untouched and a default device name', () => {
    expect(pairStartBody({ slug: ' Al-Noor ', password: '  pass word  ', deviceName: '   ' }, 'جهاز الكاونتر')).toEqual({
      store_slug: 'al-noor',
      device_password: '  pass word  ',
      device_name: 'جهاز الكاونتر',
    });
    expect(pairStartBody({ slug: 'x', password: 'p', deviceName: ' Front desk ' }, 'd').device_name).toBe('Front desk');
  });
});
