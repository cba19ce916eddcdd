// Where the page runs and how it reaches the desktop host. Every caller asks
// `isInHost()` at the moment of use; nothing here is cached.
import { MEMORY_ONLY_EVENT } from './events';
import { bridgeInvoke, bridgeListen, bridgeUpload, hasBridge, hostAsksForMarkGuard, uploadedBytes, type UploadedBytes } from './native/bridge';
import { fetch as nativeFetch, type HttpRequest } from './native/http';
import { openUrl as nativeOpenUrl, revealItemInDir as nativeReveal } from './native/opener';

export function isInHost(): boolean {
  return hasBridge();
}

/**
 * The web view draws a word that ends in a positioned Arabic mark out of its
 * line, so the page guards such marks: only where the host says so (the
 * Linux host's WebKitGTK); elsewhere the texts are left as they are.
 */
export function webViewNeedsMarkGuard(): boolean {
  return hasBridge() && hostAsksForMarkGuard();
}

/** One of the program's own commands (snake_case name, camelCase arguments). */
export function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridgeInvoke<T>(command, args);
}

/**
 * Posts one piece of a document to the host ahead of the command that stores
 * it (see `storedUpload`); the first piece starts the upload, the rest name it.
 */
export function uploadPiece(piece: Uint8Array, into?: string, total?: number): Promise<string> {
  return bridgeUpload(piece, into, total);
}

/** The bytes of a finished upload, as a command's byte argument. */
export function storedUpload(token: string): UploadedBytes {
  return uploadedBytes(token);
}

export type { HttpRequest } from './native/http';

/**
 * A request made by the host's HTTP service: only method, headers, body, the
 * abort signal and the priority hint pass; the body comes back in binary.
 */
export function hostFetch(url: string, request: HttpRequest = {}): Promise<Response> {
  const { method = 'GET', headers = {}, body, signal, priority } = request;
  return nativeFetch(url, { method, headers, body, signal, ...(priority ? { priority } : {}) });
}

/** Opens an address with the system's default program (a new window outside the host). */
export async function openUrl(address: string | null | undefined): Promise<void> {
  const url = (address ?? '').trim();
  if (!url) return;
  if (isInHost()) {
    await nativeOpenUrl(url);
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

export function revealItemInDir(path: string): Promise<void> {
  return nativeReveal(path);
}

/** A short label for an OS text or a user-agent text. */
export function normalizeOsText(text: string | null | undefined): string {
  const t = (text ?? '').trim();
  if (!t) return '—';
  const hasNt = /windows nt/i.test(t);
  if (!hasNt && /^windows \d\d/i.test(t)) return t;
  if (!hasNt) {
    const named = /Windows 1[01]\b/i.exec(t);
    if (named) {
      const rest = t.slice(named.index);
      const comma = rest.indexOf(',');
      return comma === -1 ? rest : rest.slice(0, comma);
    }
  }
  const nt = /windows nt ([\d.]+)/i.exec(t);
  if (nt) {
    const build = /\b(1\d{4}|2\d{4})\b/.exec(t);
    const buildNumber = build ? Number(build[1]) : 0;
    if (buildNumber >= 22000) return `Windows 11 (${buildNumber})`;
    if (nt[1] === '10.0') return 'Windows';
    return `Windows ${nt[1]}`;
  }
  return t.length <= 36 ? t : `${t.slice(0, 34)}…`;
}

interface ClientHints {
  platform?: string;
  getHighEntropyValues?: (hints: string[]) => Promise<{ platformVersion?: string }>;
}

async function clientHintsLabel(): Promise<string | null> {
  try {
    const hints = (navigator as Navigator & { userAgentData?: ClientHints }).userAgentData;
    if (!hints || hints.platform !== 'Windows' || typeof hints.getHighEntropyValues !== 'function') return null;
    const { platformVersion } = await hints.getHighEntropyValues(['platformVersion']);
    if (!platformVersion) return null;
    const major = Number(platformVersion.split('.')[0]);
    if (!Number.isFinite(major)) return null;
    return major >= 13 ? 'Windows 11' : 'Windows 10';
  } catch {
    return null;
  }
}

/** Names the operating system; never fails. */
export async function osLabel(): Promise<string> {
  if (isInHost()) {
    try {
      const label = await invokeCommand<unknown>('os_label');
      if (typeof label === 'string' && label.trim()) return label.trim();
    } catch {
      // the browser's own data below
    }
  }
  const hinted = await clientHintsLabel();
  if (hinted) return hinted;
  let agent = '';
  try {
    agent = navigator.userAgent;
  } catch {
    agent = '';
  }
  return normalizeOsText(agent);
}

// Desktop notifications (the host's notification service).
export const notifications = {
  isPermissionGranted: async (): Promise<boolean> =>
    (await bridgeInvoke<unknown>('plugin:notification|is_permission_granted', {})) === true,
  /** "granted", "denied" or "default". */
  requestPermission: async (): Promise<string> => {
    const answer = await bridgeInvoke<unknown>('plugin:notification|request_permission', {});
    return answer === 'granted' || answer === 'denied' ? answer : 'default';
  },
  send: async (title: string, body?: string): Promise<void> => {
    const text = body?.trim();
    await bridgeInvoke('plugin:notification|notify', { options: text ? { title, body: text } : { title } });
  },
};

// Self-update (the host's updater service).
export interface HostUpdate {
  version: string;
  [field: string]: unknown;
}

export type UpdaterEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: unknown };

export async function updaterCheck(): Promise<HostUpdate | null> {
  const answer = await bridgeInvoke<HostUpdate | null>('plugin:updater|check', {});
  return answer && typeof answer === 'object' && typeof answer.version === 'string' ? answer : null;
}

let updaterChannels = 0;

/** Downloads and installs the update; progress arrives on a channel of its own. */
export async function updaterDownloadAndInstall(
  update: HostUpdate,
  onEvent?: (event: UpdaterEvent) => void,
): Promise<void> {
  updaterChannels += 1;
  const channel = `updater:download:${updaterChannels}`;
  const stop = bridgeListen(channel, (payload) => {
    try {
      onEvent?.(payload as UpdaterEvent);
    } catch {
      // a failing progress display never stops the install
    }
  });
  try {
    await bridgeInvoke('plugin:updater|download_and_install', { rid: update.rid, version: update.version, onEvent: channel });
  } finally {
    stop();
  }
}

/**
 * Restarts the program (the host's process service); the page goes away with
 * it, so this only settles on failure.
 */
export async function restartApp(): Promise<void> {
  await bridgeInvoke('plugin:process|restart', {});
}

// The protected per-user store (the device token lives there). When the host
// cannot reach the system's secret store it keeps values in its memory only;
// every answer says so, and the first such answer raises the window event
// "nadr:token-store-memory-only" so that the operator can be told that the
// pairing will not survive a restart.

let persistent: boolean | null = null;

function note(answer: unknown): void {
  if (!answer || typeof answer !== 'object' || typeof (answer as { persistent?: unknown }).persistent !== 'boolean') return;
  const now = (answer as { persistent: boolean }).persistent;
  const before = persistent;
  persistent = now;
  if (!now && before !== false && typeof window !== 'undefined') window.dispatchEvent(new Event(MEMORY_ONLY_EVENT));
}

/** True when stored values outlive the program, false when kept in memory only, null before the first answer. */
export function isTokenStorePersistent(): boolean | null {
  return persistent;
}

export async function getToken(key: string): Promise<string | null> {
  const answer = await bridgeInvoke<{ value?: unknown; persistent?: boolean }>('plugin:token-store|get', { key });
  note(answer);
  return typeof answer?.value === 'string' ? answer.value : null;
}

export async function setToken(key: string, value: string): Promise<void> {
  note(await bridgeInvoke('plugin:token-store|set', { key, value }));
}

export async function deleteToken(key: string): Promise<void> {
  note(await bridgeInvoke('plugin:token-store|delete', { key }));
}

export const protectedStore = { get: getToken, set: setToken, delete: deleteToken };
