import { afterEach, describe, expect, it, vi } from 'vitest';

const bridge = vi.hoisted(() => ({ inHost: false, markGuard: false, invoke: vi.fn() }));
vi.mock('./native/bridge', () => ({
  hasBridge: () => bridge.inHost,
  hostAsksForMarkGuard: () => bridge.markGuard,
  bridgeInvoke: bridge.invoke,
  bridgeListen: () => () => {},
}));

const http = vi.hoisted(() => vi.fn());
vi.mock('./native/http', () => ({ fetch: http }));
const opener = vi.hoisted(() => vi.fn());
vi.mock('./native/opener', () => ({ openUrl: opener, revealItemInDir: vi.fn() }));

const { hostFetch, invokeCommand, isInHost, normalizeOsText, openUrl, osLabel, webViewNeedsMarkGuard } = await import('./host');

function withClientHints(hints: unknown) {
  Object.defineProperty(navigator, 'userAgentData', { value: hints, configurable: true });
}

afterEach(() => {
  bridge.inHost = false;
  bridge.markGuard = false;
  bridge.invoke.mockReset();
  withClientHints(undefined);
  vi.restoreAllMocks();
});

describe('webViewNeedsMarkGuard', () => {
  it.each([[true, true, true], [true, false, false], [false, true, false], [false, false, false]])(
    'in the host %s, asked for %s: %s', (inHost, asked, needed) => {
      Object.assign(bridge, { inHost, markGuard: asked });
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
    bridge.inHost = true;
    bridge.invoke.mockResolvedValue('  Windows 11 24H2 (26100) ');
    expect(await osLabel()).toBe('Windows 11 24H2 (26100)');
    expect(bridge.invoke).toHaveBeenCalledWith('os_label', {});
  });

  it.each<[string, string, string]>([
    ['15.0.0', 'Windows 11', 'host fails'],
    ['10.0.0', 'Windows 10', 'host fails'],
  ])('falls back to client hints %s → %s', async (version, expected) => {
    bridge.inHost = true;
    bridge.invoke.mockRejectedValue('تعذر قراءة نظام التشغيل');
    withClientHints({ platform: 'Windows', getHighEntropyValues: async () => ({ platformVersion: version }) });
    expect(await osLabel()).toBe(expected);
  });

  it('ends with the user agent when the host answers blank and hints fail', async () => {
    bridge.inHost = true;
    bridge.invoke.mockResolvedValue('   ');
    withClientHints({ platform: 'Windows', getHighEntropyValues: async () => Promise.reject(new Error('no')) });
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Windows NT 6.1; WOW64)');
    expect(await osLabel()).toBe('Windows 6.1');
  });

  it('never calls the bridge outside the host', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Linux x86_64');
    expect(isInHost()).toBe(false);
    expect(await osLabel()).toBe('Linux x86_64');
    expect(bridge.invoke).not.toHaveBeenCalled();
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
    bridge.inHost = true;
    opener.mockRejectedValueOnce('Not allowed to open url file:///etc');
    await expect(openUrl(' file:///etc ')).rejects.toBe('Not allowed to open url file:///etc');
    expect(opener).toHaveBeenCalledWith('file:///etc');
  });

  it('hands the host HTTP service only method, headers, body and signal', async () => {
    const response = new Response(new Uint8Array([1, 2, 3]));
    http.mockResolvedValueOnce(response);
    const signal = new AbortController().signal;
    const init = { method: 'POST', headers: { A: 'b' }, body: 'x', signal, cache: 'no-store', credentials: 'include' };
    expect(await hostFetch('https://api.kalvo.om/x', init as never)).toBe(response);
    expect(http).toHaveBeenCalledWith('https://api.kalvo.om/x', { method: 'POST', headers: { A: 'b' }, body: 'x', signal });
  });

  it('passes a command and its failure text through', async () => {
    bridge.inHost = true;
    bridge.invoke.mockRejectedValue('Command nope not found');
    await expect(invokeCommand('nope', { a: 1 })).rejects.toBe('Command nope not found');
    expect(bridge.invoke).toHaveBeenCalledWith('nope', { a: 1 });
  });
});
