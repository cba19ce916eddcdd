import { afterEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({
  inHost: true,
  check: vi.fn(),
  install: vi.fn(),
  restart: vi.fn(),
}));
vi.mock('./host', () => ({
  isInHost: () => host.inHost,
  updaterCheck: host.check,
  updaterDownloadAndInstall: host.install,
  restartApp: host.restart,
}));

const { checkForUpdate, downloadProgressText, installUpdate, isNoUpdateError, updateErrorText } = await import('./updater');

const NETWORK = 'تعذر التحقق من التحديثات. تحقق من الاتصال بالإنترنت وحاول مجدداً.';
const LATER = 'تعذر التحقق من التحديثات. حاول لاحقاً.';

afterEach(() => {
  host.inHost = true;
  host.check.mockReset();
  host.install.mockReset();
  host.restart.mockReset();
});

describe('isNoUpdateError', () => {
  it.each<[unknown, boolean]>([
    [new Error('Could not fetch a valid release JSON from the remote'), true],
    ['RELEASE NOT FOUND', true],
    [new Error('Download request failed with status code: 404'), true],
    ['status: 404', true],
    ['got 404', true],
    ['(404)', true],
    ['404', true],
    ['e404', false],
    ['4041', false],
    ['1404', false],
    ['_404', false],
    ['404_x', false],
    ['404ب', false],
    [new Error('error sending request for url: operation timed out'), false],
    ['error sending request for url (https://kalvo.test/downloads/latest.json): Connection refused', false],
    ['error sending request for url (https://kalvo.test/downloads/latest.json): the server answered with status 503', false],
    [null, false],
    [undefined, false],
    [{ message: '404' }, false],
  ])('%s -> %s', (failure, expected) => {
    expect(isNoUpdateError(failure)).toBe(expected);
  });
});

describe('updateErrorText', () => {
  it.each<[unknown, string]>([
    [new Error('error sending request for url (https://x): operation timed out'), NETWORK],
    [new Error('DNS lookup failed'), NETWORK],
    [new Error('Network unreachable'), NETWORK],
    [new Error('connection refused'), NETWORK],
    [new Error('Failed to fetch'), NETWORK],
    [new Error('request timeout'), NETWORK],
    [new Error("The update's signature could not be verified: bad"), LATER],
    [new Error(''), LATER],
    // The host's own rejections are plain texts.
    ['error sending request for url (https://kalvo.test/downloads/latest.json): Failed to connect to kalvo.test port 443', NETWORK],
    ['error sending request for url (https://kalvo.test/downloads/latest.json): the server answered with status 502', NETWORK],
    ['network down', NETWORK],
    ['invalid value for `pub_date`: yesterday', LATER],
    ['', LATER],
    [{ message: 'network down' }, LATER],
    [null, LATER],
  ])('%s', (failure, expected) => {
    expect(updateErrorText(failure)).toBe(expected);
  });
});

describe('downloadProgressText', () => {
  it.each<[number, number | null, string]>([
    [0, null, 'جاري التحميل…'],
    [0, 0, 'جاري التحميل…'],
    [3670016, null, 'جاري التحميل… 3.5 م.ب'],
    [3670016, 0, 'جاري التحميل… 3.5 م.ب'],
    [50, 1000, 'جاري التحميل… 5%'],
    [5, 1000, 'جاري التحميل… 1%'],
    [1000, 1000, 'جاري التحميل… 100%'],
    [2500, 1000, 'جاري التحميل… 100%'],
  ])('%d of %s', (downloaded, total, text) => {
    expect(downloadProgressText({ downloaded, total })).toBe(text);
  });
});

describe('checkForUpdate', () => {
  it('answers each outcome of the host check', async () => {
    host.check.mockResolvedValueOnce({ version: '0.3.0', rid: 1 });
    expect(await checkForUpdate(true)).toEqual({ status: 'available', version: '0.3.0' });
    host.check.mockResolvedValueOnce(null);
    expect(await checkForUpdate(false)).toEqual({ status: 'up-to-date' });
    host.check.mockRejectedValueOnce(new Error('Could not fetch a valid release JSON from the remote'));
    expect(await checkForUpdate(false)).toEqual({ status: 'up-to-date' });
    host.check.mockRejectedValueOnce(new Error('operation timed out'));
    expect(await checkForUpdate(true)).toEqual({ status: 'unavailable' });
    host.check.mockRejectedValueOnce(new Error('operation timed out'));
    expect(await checkForUpdate(false)).toEqual({ status: 'error', message: NETWORK });
    host.inHost = false;
    expect(await checkForUpdate(false)).toEqual({ status: 'unavailable' });
    expect(host.check).toHaveBeenCalledTimes(5);
  });

  it('takes the host\'s plain-text rejections as it takes error objects', async () => {
    const unreachable = 'error sending request for url (https://kalvo.test/downloads/latest.json): Connection refused';
    host.check.mockRejectedValueOnce(unreachable);
    expect(await checkForUpdate(false)).toEqual({ status: 'error', message: NETWORK });
    host.check.mockRejectedValueOnce(unreachable);
    expect(await checkForUpdate(true)).toEqual({ status: 'unavailable' });
    host.check.mockRejectedValueOnce('Could not fetch a valid release JSON from the remote');
    expect(await checkForUpdate(false)).toEqual({ status: 'up-to-date' });
    host.check.mockRejectedValueOnce('None of the fallback platforms `windows-x86_64-nsis` were found');
    expect(await checkForUpdate(false)).toEqual({ status: 'error', message: LATER });
  });
});

describe('installUpdate', () => {
  it('checks again, reports the progress events and restarts', async () => {
    host.check.mockResolvedValue({ version: '0.3.0', rid: 2 });
    host.install.mockImplementation(async (_update, onEvent) => {
      onEvent({ event: 'Started', data: { contentLength: 300 } });
      onEvent({ event: 'Progress', data: { chunkLength: 100 } });
      onEvent({ event: 'Progress', data: { chunkLength: 150 } });
      onEvent({ event: 'Finished' });
    });
    const seen: unknown[] = [];
    await installUpdate((p) => seen.push(p));
    expect(seen).toEqual([
      { downloaded: 0, total: 300 },
      { downloaded: 100, total: 300 },
      { downloaded: 250, total: 300 },
      { downloaded: 300, total: 300 },
    ]);
    expect(host.install.mock.calls[0][0]).toEqual({ version: '0.3.0', rid: 2 });
    expect(host.restart).toHaveBeenCalledTimes(1);
  });

  it('fails without restarting when nothing is offered, outside the host, or the install fails', async () => {
    host.check.mockResolvedValueOnce(null);
    await expect(installUpdate()).rejects.toThrow('لا يتوفر تحديث حالياً');
    host.check.mockResolvedValueOnce({ version: '0.3.0', rid: 3 });
    host.install.mockRejectedValueOnce(new Error('signature could not be verified'));
    await expect(installUpdate()).rejects.toThrow('signature could not be verified');
    host.check.mockRejectedValueOnce(new Error('Could not fetch a valid release JSON from the remote'));
    await expect(installUpdate()).rejects.toThrow('Could not fetch a valid release JSON from the remote');
    host.inHost = false;
    await expect(installUpdate()).rejects.toThrow('التحديث متاح في تطبيق سطح المكتب فقط');
    expect(host.restart).not.toHaveBeenCalled();
  });
});
