// Build-time addresses and version; never read from storage or settings.
// A development build (any mode but production) talks to the local stand-in:
// at the address its host hands the page at start (the stand-in of one
// end-to-end run listens on a port of its own), else on port 4000.
const DEV_BACKEND = 'http://127.0.0.1:4000';
const LOCAL_ORIGIN = /^http:\/\/(127\.0\.0\.1|localhost):[1-9][0-9]{0,4}$/;

export function standInOrigin(given: unknown): string {
  return typeof given === 'string' && LOCAL_ORIGIN.test(given) ? given : DEV_BACKEND;
}

const devBackend = (): string =>
  standInOrigin((globalThis as { __KALVO_DEV_BACKEND__?: unknown }).__KALVO_DEV_BACKEND__);

export const apiBase: string = __DEV_BACKEND__ ? devBackend() : 'https://api.kalvo.om';
export const siteBase: string = __DEV_BACKEND__ ? devBackend() : 'https://kalvo.om';
export const apiRoot: string = `${apiBase}/api/v1`;
export const APP_VERSION: string = __APP_VERSION__;
export const REQUEST_TIMEOUT_MS = 25_000;

// Legacy override of the back-end address; never read, removed at every start.
try {
  localStorage.removeItem('nadr.apiUrl');
} catch {
  // storage unavailable: nothing to remove
}
