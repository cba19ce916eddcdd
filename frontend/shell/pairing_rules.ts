// The pairing screen's own checks, kept as plain functions.

/** The shop identifier as the back end knows it. */
export function normalizeSlug(typed: string): string {
  return typed.trim().toLowerCase();
}

/** The code field keeps ASCII digits only, at most six of them. */
export function filterCode(typed: string): string {
  return typed.replace(/[^0-9]/g, '').slice(0, 6);
}

export interface Credentials {
  slug: string;
  password: string;
  deviceName: string;
}

/** The dictionary key of the first failed check, or none. */
export function credentialsError(c: Credentials): string | null {
  if (normalizeSlug(c.slug) === '') return 'login.error_store_slug';
  if (c.password.trim().length < 6) return 'login.error_password_length';
  return null;
}

export function otpError(challenge: string | null, code: string): string | null {
  if (!challenge) return 'login.error_otp_missing';
  if (code.trim().length < 4) return 'login.error_otp_length';
  return null;
}

/** What the pairing start sends: the password exactly as typed, the name trimmed or the default. */
export function pairStartBody(c: Credentials, defaultDeviceName: string) {
  const name = c.deviceName.trim();
  return { store_slug: normalizeSlug(c.slug), device_password: c.password, device_name: name || defaultDeviceName };
}
