// Checking for and installing an update through the host's updater service.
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

const failureMessage = (failure: unknown): string =>
  failure instanceof Error ? failure.message : failure === null || failure === undefined ? '' : String(failure);

export function isNoUpdateError(failure: unknown): boolean {
  const text = failureMessage(failure).toLowerCase();
  return (
    text.includes('could not fetch a valid release json') ||
    text.includes('release not found') ||
    text.includes('status code: 404') ||
    text.includes('status: 404') ||
    /(^|[^\p{L}\p{N}_])404($|[^\p{L}\p{N}_])/u.test(text)
  );
}

const NETWORK_WORDS = ['network', 'dns', 'timed out', 'timeout', 'connection', 'failed to fetch', 'error sending request'];

export function updateErrorText(failure: unknown): string {
  if (failure instanceof Error && failure.message) {
    const text = failure.message.toLowerCase();
    if (NETWORK_WORDS.some((word) => text.includes(word))) {
      return 'تعذر التحقق من التحديثات. تحقق من الاتصال بالإنترنت وحاول مجدداً.';
    }
  }
  return 'تعذر التحقق من التحديثات. حاول لاحقاً.';
}

export async function checkForUpdate({ silent }: { silent: boolean }): Promise<UpdateCheckResult> {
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

export async function installUpdate({ onProgress }: { onProgress?: (progress: DownloadProgress) => void } = {}): Promise<void> {
  if (!isInHost()) throw new Error('التحديث متاح في تطبيق سطح المكتب فقط');
  const update = await updaterCheck();
  if (!update) throw new Error('لا يتوفر تحديث حالياً');
  let downloaded = 0;
  let total: number | null = null;
  const report = () => onProgress?.({ downloaded, total });
  await updaterDownloadAndInstall(update, (event: UpdaterEvent) => {
    if (event.event === 'Started') {
      total = event.data?.contentLength ?? null;
      report();
    } else if (event.event === 'Progress') {
      downloaded += event.data.chunkLength;
      report();
    } else if (event.event === 'Finished') {
      if (total !== null) downloaded = total;
      report();
    }
  });
  await restartApp();
}

export function downloadProgressText({ downloaded, total }: DownloadProgress): string {
  if (total !== null && total > 0) return `جاري التحميل… ${Math.min(100, Math.round((downloaded / total) * 100))}%`;
  if (downloaded > 0) return `جاري التحميل… ${(downloaded / 1_048_576).toFixed(1)} م.ب`;
  return 'جاري التحميل…';
}
