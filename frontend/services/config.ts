// Build-time addresses and version; never read from storage or settings.
// A development build (any mode but production) talks to the local stand-in.
const DEV_BACKEND = 'http://127.0.0.1:4000';

export const apiBase: string = __DEV_BACKEND__ ? DEV_BACKEND : 'https://api.kalvo.om';
export const siteBase: string = __DEV_BACKEND__ ? DEV_BACKEND : 'https://kalvo.om';
export const apiRoot: string = `${apiBase}/api/v1`;
export const APP_VERSION: string = __APP_VERSION__;
export const REQUEST_TIMEOUT_MS = 25_000;
