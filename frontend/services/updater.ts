// Self-update from the page's side: the check and the install through the
// host's updater, their user texts and the progress line. The texts here are
// Arabic in both interface languages.
import { t } from '../i18n/language';
import { failureText } from './failure_text';
import { isInHost, restartApp, updaterCheck, updaterDownloadAndInstall, type UpdaterEvent } from './host';

export type UpdateCheckResult =
  | { status: 'available'; version: string }
  | { status: 'up-to-date' }
  | { status: 'unavailable' }
  | { status: 'error'; message: string };

export interface DownloadProgress {
  downloaded: number;
  total: number | null;
}

const ar = (key: string) => t(key, undefined, 'ar');

// Any thrown value as text, numbers included: a bare 404 means no release.
function thrownText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (failure === null || failure === undefined) return '';
  return String(failure);
}

/** Whether a failed check only means that no release is offered. */
export function isNoUpdateError(failure: unknown): boolean {
  const text = thrownText(failure).toLowerCase();
  return (
    text.includes('could not fetch a valid release json') ||
    text.includes('release not found') ||
    text.includes('status code: 404') ||
    text.includes('status: 404') ||
    /(^|[^\p{L}\p{N}_])404(?![\p{L}\p{N}_])/u.test(text)
  );
}

const NETWORK_WORDS = ['network', 'dns', 'timed out', 'timeout', 'connection', 'failed to fetch', 'error sending request'];

/** The user text of a failed check. The host rejects with a plain text, the bridge with an error object. */
export function updateErrorText(failure: unknown): string {
  const text = failureText(failure).toLowerCase();
  if (text && NETWORK_WORDS.some((word) => text.includes(word))) return ar('updater.error_network');
  return ar('updater.error_later');
}

/** Asks the host whether a newer release exists; never fails. */
export async function checkForUpdate(silent: boolean): Promise<UpdateCheckResult> {
  if (!isInHost()) return { status: 'unavailable' };
  try {
    const update = await updaterCheck();
    return update ? { status: 'available', version: update.version } : { status: 'up-to-date' };
  } catch (failure) {
    if (isNoUpdateError(failure)) return { status: 'up-to-date' };
    if (silent) return { status: 'unavailable' };
    return { status: 'error', message: updateErrorText(failure) };
  }
}

/** Downloads and installs the offered release, then restarts the program. */
export async function installUpdate(onProgress?: (progress: DownloadProgress) => void): Promise<void> {
  if (!isInHost()) throw new Error(ar('updater.desktop_only'));
  const update = await updaterCheck();
  if (!update) throw new Error(ar('updater.none_now'));
  let downloaded = 0;
  let total: number | null = null;
  const report = (progress: DownloadProgress) => onProgress?.(progress);
  await updaterDownloadAndInstall(update, (event: UpdaterEvent) => {
    if (event.event === 'Started') {
      const length = event.data?.contentLength;
      total = typeof length === 'number' ? length : null;
      report({ downloaded: 0, total });
    } else if (event.event === 'Progress') {
      downloaded += event.data.chunkLength;
      report({ downloaded, total });
    } else if (event.event === 'Finished') {
      report({ downloaded: total ?? downloaded, total });
    }
  });
  await restartApp();
}

/** The progress line: a percentage when the length is known, else megabytes. */
export function downloadProgressText(progress: DownloadProgress): string {
  const head = ar('updater.downloading');
  const { downloaded, total } = progress;
  if (total !== null && total > 0) {
    // Halves up: 0.5 % gives 1 %.
    const percent = Math.min(100, Math.floor((downloaded / total) * 100 + 0.5));
    return `${head} ${percent}%`;
  }
  if (downloaded > 0) return `${head} ${(downloaded / 1048576).toFixed(1)}${ar('updater.megabytes')}`;
  return head;
}
