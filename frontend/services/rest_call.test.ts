import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import hostNetworkFailures from '../../tests/host_services/fixtures/network_failure_texts.json';

const monitor = vi.hoisted(() => ({ reportNetworkSuccess: vi.fn(), reportNetworkFailure: vi.fn() }));
vi.mock('./connection_monitor', () => ({ connectionMonitor: monitor }));
vi.mock('./host', () => ({ isInHost: () => false, hostFetch: vi.fn() }));

localStorage.setItem('nadr.apiUrl', 'http://evil.example');
const { authedRequest } = await import('./rest_call');
const { apiBase, siteBase } = await import('./config');
const { errorText, mapMessage, responseErrorText, statusText } = await import('./error_texts');
const { timedFetch } = await import('./timed_request');
const { logoUrl, shopLink, withoutScheme } = await import('./site_links');

const T = {
  offline: 'تعذر الاتصال بالخادم. تحقق من الإنترنت وحاول مجدداً.',
  unauthorized: 'انتهت الجلسة أو غير مصرح. سجّل الدخول مجدداً.',
  forbidden: 'ليس لديك صلاحية لتنفيذ هذا الإجراء.',
  notFound: 'المطلوب غير موجود.',
  rate: 'محاولات كثيرة. انتظر قليلاً ثم حاول مجدداً.',
  unavailable: 'الخدمة غير متاحة مؤقتاً. حاول بعد قليل.',
  incomplete: 'تعذر إكمال الطلب',
  invalid: 'البيانات غير صالحة. تحقق وأعد المحاولة.',
  generic: 'حدث خطأ. حاول مجدداً',
};

const json = (status: number, body?: unknown) =>
  new Response(body === undefined ? null : typeof body === 'string' ? body : JSON.stringify(body), { status });

describe('the message mapper', () => {
  const arabic220 = 'ب'.repeat(220);
  it.each<[string, string]>([
    ['   ', 'FB'],
    ['الطلب مغلق، غير مصرح بتعديله', 'الطلب مغلق، غير مصرح بتعديله'],
    ['Failed to fetch', T.offline],
    ['getaddrinfo ENOTFOUND api', T.offline],
    ['HTTP 401', T.unauthorized],
    ['code 4011', 'code 4011'],
    ['Forbidden', T.forbidden],
    ['Route 404', T.notFound],
    ['Too many requests', T.rate],
    ['HTTP 502 Bad Gateway', T.unavailable],
    ['Cannot read x: TypeError at foo(bar.js)', 'FB'],
    ['Cannot read at foo (bar.js)', 'Cannot read at foo (bar.js)'],
    ['Cannot read at foo(bar.js)', 'FB'],
    ['Request cancelled', 'Request cancelled'],
    ['a'.repeat(220), 'a'.repeat(220)],
    ['a'.repeat(221), 'FB'],
    [arabic220, arabic220],
    [arabic220 + 'ب', 'FB'],
    ['الصفحة غير موجود', 'الصفحة غير موجود'],
  ])('%s', (raw, expected) => {
    expect(mapMessage(raw, 'FB')).toBe(expected);
  });

  // The texts the host's HTTP service fails with when the network fails
  // (its native test checks that it writes exactly these).
  it.each(hostNetworkFailures.cases.map((c) => [c.kind, c.text] as const))('host failure: %s', (_kind, text) => {
    expect(mapMessage(text)).toBe(T.offline);
    expect(errorText(text)).toBe(T.offline);
    expect(mapMessage(text, 'FB', 'en')).toBe('Cannot reach the server. Check your connection and try again.');
  });

  it('answers in English on request and in Arabic for any other language', () => {
    expect(mapMessage('network down', 'FB', 'en')).toBe('Cannot reach the server. Check your connection and try again.');
    expect(mapMessage('network down', 'FB', 'fr')).toBe(T.offline);
    expect(statusText(429, 'FB', 'en')).toBe('Too many attempts. Wait a moment and try again.');
  });

  it.each<[number, string]>([[400, T.invalid], [401, T.unauthorized], [403, T.forbidden], [404, T.notFound], [429, T.rate], [500, T.unavailable], [503, T.unavailable], [409, 'FB'], [418, 'FB']])(
    'status %i', (status, expected) => expect(statusText(status, 'FB')).toBe(expected),
  );

  it.each<[unknown, string]>([
    ['  ', T.generic],
    [new Error('Unauthorized'), T.unauthorized],
    [new Error(''), T.generic],
    [Object.assign(new Error(''), { error: 'HTTP 403' }), T.forbidden],
    [{ message: '  ', error: 'forbidden' }, T.forbidden],
    [{ code: 1 }, T.generic],
    [null, T.generic],
    [42, T.generic],
  ])('errorText of %j', (thrown, expected) => {
    expect(errorText(thrown)).toBe(expected);
  });
});

describe('failed responses', () => {
  it.each<[number, unknown, string]>([
    [401, { message: 'unauthorized' }, T.unauthorized],
    [401, undefined, T.unauthorized],
    [422, { message: ['Name is too short', 'second'] }, 'Name is too short'],
    [500, { message: "TypeError: cannot read 'x'" }, T.unavailable],
    [409, { message: 'الطلب قيد الطباعة بالفعل' }, 'الطلب قيد الطباعة بالفعل'],
    [409, undefined, T.incomplete],
    [409, '<html>oops</html>', T.incomplete],
    [409, { message: '   ' }, T.incomplete],
  ])('%i %j', async (status, body, expected) => {
    expect(await responseErrorText(json(status, body))).toBe(expected);
  });

  it('stay Arabic even when English is asked of the mapper elsewhere', async () => {
    expect(await responseErrorText(json(409, { message: 'الطلب قيد الطباعة بالفعل' }), undefined, 'en')).toBe('الطلب قيد الطباعة بالفعل');
  });
});

describe('requests', () => {
  const fetchMock = vi.fn();
  beforeEach(() => {
    fetchMock.mockReset();
    monitor.reportNetworkSuccess.mockReset();
    monitor.reportNetworkFailure.mockReset();
    vi.stubGlobal('fetch', fetchMock);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('removed the legacy address override when loaded', () => {
    expect(localStorage.getItem('nadr.apiUrl')).toBeNull();
  });

  it.each<[Response, unknown]>([
    [new Response(null, { status: 204 }), undefined],
    [json(200, ''), undefined],
    [json(200, []), []],
    [json(201, { id: 'x' }), { id: 'x' }],
  ])('gives the parsed body or nothing (%#)', async (response, expected) => {
    fetchMock.mockResolvedValue(response);
    expect(await authedRequest('/shop/orders', 'tok')).toEqual(expected);
  });

  it('sends the token and the JSON type on every call, a GET included', async () => {
    fetchMock.mockResolvedValue(json(200, {}));
    await authedRequest('/shop/me', 'secret-token');
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe(`${apiBase}/api/v1/shop/me`);
    expect(init.method).toBe('GET');
    expect(init.headers).toEqual({ 'Content-Type': 'application/json', 'X-Device-Token': 'secret-token' });
  });

  it('counts any answer as reachable, a 500 included, and fails with the mapped text and the status', async () => {
    fetchMock.mockResolvedValue(json(500));
    await expect(authedRequest('/shop/stats', 't')).rejects.toMatchObject({ message: T.unavailable, status: 500 });
    expect(monitor.reportNetworkSuccess).toHaveBeenCalledTimes(1);
    expect(monitor.reportNetworkFailure).not.toHaveBeenCalled();
  });

  it('turns a transport failure into the connection text, reported as a failure', async () => {
    fetchMock.mockRejectedValue(new TypeError('Failed to fetch'));
    await expect(authedRequest('/shop/stats', 't')).rejects.toMatchObject({ message: T.offline, status: null });
    expect(monitor.reportNetworkFailure).toHaveBeenCalledTimes(1);
  });

  it('fails a success body that is not JSON with the reader error', async () => {
    fetchMock.mockResolvedValue(json(200, 'not json'));
    await expect(authedRequest('/shop/stats', 't')).rejects.toBeInstanceOf(SyntaxError);
  });

  it('aborts on its timer and on the caller signal, and never lets a broken monitor disturb it', async () => {
    vi.useFakeTimers();
    fetchMock.mockImplementation((_url: string, init: RequestInit) =>
      new Promise((_resolve, reject) => {
        const fail = () => reject(new DOMException('The operation was aborted.', 'AbortError'));
        if (init.signal!.aborted) fail();
        else init.signal!.addEventListener('abort', fail);
      }));
    monitor.reportNetworkFailure.mockImplementation(() => {
      throw new Error('monitor broke');
    });
    const timed = timedFetch('http://x/', {}, 1000);
    const settled = expect(timed).rejects.toThrow('The operation was aborted.');
    await vi.advanceTimersByTimeAsync(1000);
    await settled;

    const caller = new AbortController();
    caller.abort();
    await expect(timedFetch('http://x/', { signal: caller.signal })).rejects.toThrow('aborted');
    expect(monitor.reportNetworkFailure).toHaveBeenCalledTimes(2);
  });
});

describe('address helpers', () => {
  it.each<[Parameters<typeof shopLink>[0], string | null]>([
    [null, null],
    [{ slug: 'al-noor', customer_shop_path: '/x', customer_shop_url: 'https://other/y' }, `${siteBase}/al-noor`],
    [{ slug: '', customer_shop_path: '/s/al-noor' }, `${siteBase}/s/al-noor`],
    [{ customer_shop_path: 'no-slash', customer_shop_url: 'https://elsewhere.example/shop/al-noor//' }, `${siteBase}/shop/al-noor`],
    [{ customer_shop_url: 'https://elsewhere.example/' }, siteBase],
    [{ customer_shop_url: 'not a url' }, null],
    [{}, null],
  ])('shopLink %j', (store, expected) => expect(shopLink(store)).toBe(expected));

  // Whatever the back end puts in the store, the link stays on the site.
  it.each<[Parameters<typeof shopLink>[0], string | null]>([
    [{ customer_shop_url: 'foo:@127.0.0.1:8800/phish' }, `${siteBase}/@127.0.0.1:8800/phish`],
    [{ customer_shop_url: 'foo:evil.example' }, `${siteBase}/evil.example`],
    [{ customer_shop_url: 'mailto:x@evil.example' }, `${siteBase}/x@evil.example`],
    [{ customer_shop_url: 'javascript:alert(1)//' }, `${siteBase}/alert(1)`],
    [{ customer_shop_url: 'https://user:pw@evil.example:8800/s/x?q=1#f' }, `${siteBase}/s/x`],
    [{ customer_shop_url: 'https://evil.example//evil.example/x' }, `${siteBase}//evil.example/x`],
    [{ customer_shop_url: 'https://evil.example/\\evil.example' }, `${siteBase}//evil.example`],
    [{ customer_shop_url: '//evil.example/x' }, null],
    [{ customer_shop_url: 'evil.example/x' }, null],
    [{ customer_shop_url: '@evil.example' }, null],
    [{ customer_shop_path: '//evil.example/x' }, `${siteBase}//evil.example/x`],
    [{ customer_shop_path: '/@evil.example' }, `${siteBase}/@evil.example`],
    [{ slug: '@evil.example' }, `${siteBase}/@evil.example`],
    [{ slug: '/evil.example' }, `${siteBase}//evil.example`],
    [{ slug: '\\evil.example' }, `${siteBase}/\\evil.example`],
    [{ slug: ':8800@evil.example' }, `${siteBase}/:8800@evil.example`],
    [{ slug: '\tevil.example' }, `${siteBase}/\tevil.example`],
  ])('shopLink of hostile %j keeps the site\'s host', (store, expected) => {
    const link = shopLink(store);
    expect(link).toBe(expected);
    if (link !== null) {
      const url = new URL(link);
      expect([url.protocol, url.host, url.username, url.password]).toEqual([new URL(siteBase).protocol, new URL(siteBase).host, '', '']);
    }
  });

  it.each<[string | null, string]>([
    ['HTTPS://kalvo.om/al-noor//', 'kalvo.om/al-noor'],
    ['http://a.b', 'a.b'],
    [null, ''],
  ])('withoutScheme %s', (address, expected) => expect(withoutScheme(address)).toBe(expected));

  it.each<[string | null, string | null]>([
    ['  ', null],
    [null, null],
    ['/brand/kalvo-icon.png?v=15', null],
    ['https://cdn.example/KALVO-LOGO.png', null],
    ['https://cdn.example/logo.png', 'https://cdn.example/logo.png'],
    ['data:image/png;base64,AAA', 'data:image/png;base64,AAA'],
    ['/uploads/logo.png', `${apiBase}/uploads/logo.png`],
    [' uploads/logo.png ', `${apiBase}/uploads/logo.png`],
  ])('logoUrl %s', (raw, expected) => expect(logoUrl(raw)).toBe(expected));
});
