import { afterEach, describe, expect, it, vi } from 'vitest';
import { hostFetch, invokeCommand, isInHost, normalizeOsText, openUrl, osLabel, webViewNeedsMarkGuard } from './host';

// The page's bridge as the host installs it; each test enters the host by installing it.
const invoke = vi.fn();
function enterHost() {
  window.__KALVO__ = { invoke };
}

function withClientHints(hints: unknown) {
  Object.defineProperty(navigator, 'userAgentData', { value: hints, configurable: true });
}

afterEach(() => {
  delete window.__KALVO__;
  delete window.__KALVO_MARK_GUARD__;
  invoke.mockReset();
  withClientHints(undefined);
  vi.restoreAllMocks();
});

describe('webViewNeedsMarkGuard', () => {
  it.each([[true, true, true], [true, false, false], [false, true, false], [false, false, false]])(
    'in the host %s, asked for %s: %s', (inHost, asked, needed) => {
      if (inHost) enterHost();
      if (asked) window.__KALVO_MARK_GUARD__ = true;
      expect(webViewNeedsMarkGuard()).toBe(needed);
    });
});

describe('normalizeOsText', () => {
  const forty = 'Some Other Platform With A Long Label X1';
  it.each<[string | null | undefined, string]>([
    [null, '—'],
    ['   ', '—'],
    ['Windows 11 24H2 (26100)', 'Windows 11 24H2 (26100)'],
    ['windows 10 Pro', 'windows 10 Pro'],
    ['Microsoft Windows 11 Pro, 64-bit', 'Windows 11 Pro'],
    ['Edition: Windows 10 Home', 'Windows 10 Home'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'Windows'],
    ['Mozilla/5.0 (Windows NT 6.1; WOW64)', 'Windows 6.1'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) build 22631', 'Windows 11 (22631)'],
    ['Mozilla/5.0 (Windows NT 10.0) build 19045', 'Windows'],
    ['Linux x86_64', 'Linux x86_64'],
    [forty, `${forty.slice(0, 34)}…`],
  ])('%s', (text, expected) => {
    expect(normalizeOsText(text)).toBe(expected);
  });
});

describe('osLabel', () => {
  it('takes the host label unchanged, trimmed', async () => {
    enterHost();
    invoke.mockResolvedValue('  Windows 11 24H2 (26100) ');
    expect(await osLabel()).toBe('Windows 11 24H2 (26100)');
    expect(invoke).toHaveBeenCalledWith('os_label', {}, undefined);
  });

  it.each<[string, string, string]>([
    ['15.0.0', 'Windows 11', 'host fails'],
    ['10.0.0', 'Windows 10', 'host fails'],
  ])('falls back to client hints %s → %s', async (version, expected) => {
    enterHost();
    invoke.mockRejectedValue('تعذر قراءة نظام التشغيل');
    withClientHints({ platform: 'Windows', getHighEntropyValues: async () => ({ platformVersion: version }) });
    expect(await osLabel()).toBe(expected);
  });

  it('ends with the user agent when the host answers blank and hints fail', async () => {
    enterHost();
    invoke.mockResolvedValue('   ');
    withClientHints({ platform: 'Windows', getHighEntropyValues: async () => Promise.reject(new Error('no')) });
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Windows NT 6.1; WOW64)');
    expect(await osLabel()).toBe('Windows 6.1');
  });

  it('never calls the bridge outside the host', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Linux x86_64');
    expect(isInHost()).toBe(false);
    expect(await osLabel()).toBe('Linux x86_64');
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('openUrl and invokeCommand', () => {
  it('ignores blanks and opens a new window outside the host', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openUrl('   ');
    expect(open).not.toHaveBeenCalled();
    await openUrl(' https://kalvo.om/al-noor ');
    expect(open).toHaveBeenCalledWith('https://kalvo.om/al-noor', '_blank', 'noopener,noreferrer');
  });

  it('opens through the host opener inside the host and passes its refusal on', async () => {
    enterHost();
    invoke.mockRejectedValueOnce('Not allowed to open url file:///etc');
    await expect(openUrl(' file:///etc ')).rejects.toBe('Not allowed to open url file:///etc');
    expect(invoke).toHaveBeenCalledWith('plugin:opener|open_url', { url: 'file:///etc' }, undefined);
  });

  it('hands the host HTTP service only method, headers, body and signal', async () => {
    enterHost();
    invoke.mockImplementation((cmd: string) => (cmd === 'plugin:http|fetch' ? Promise.resolve(7) : new Promise(() => {})));
    const controller = new AbortController();
    const init = { method: 'POST', headers: { A: 'b' }, body: 'x', signal: controller.signal, cache: 'no-store', credentials: 'include' };
    const pending = hostFetch('https://api.kalvo.om/x', init as never);
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledTimes(2));
    controller.abort();
    await expect(pending).rejects.toThrow('Request cancelled');
    expect(invoke.mock.calls).toEqual([
      ['plugin:http|fetch', { method: 'POST', url: 'https://api.kalvo.om/x', headers: [['A', 'b']], body: 'x' }, undefined],
      ['plugin:http|fetch_send', { rid: 7 }, undefined],
      ['plugin:http|fetch_cancel', { rid: 7 }, undefined],
    ]);
  });

  it('passes a command and its failure text through', async () => {
    enterHost();
    invoke.mockRejectedValue('Command nope not found');
    await expect(invokeCommand('nope', { a: 1 })).rejects.toBe('Command nope not found');
    expect(invoke).toHaveBeenCalledWith('nope', { a: 1 }, undefined);
  });
});
