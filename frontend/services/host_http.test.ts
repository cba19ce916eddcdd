import { beforeEach, describe, expect, it, vi } from 'vitest';
import { hostFetch, REQUEST_CANCELLED } from './host';

const calls: { cmd: string; args: Record<string, unknown> }[] = [];
let handlers: Record<string, (args: Record<string, unknown>) => unknown> = {};

// The page's bridge, answering the host's HTTP service commands from `handlers`.
window.__KALVO__ = {
  invoke: (cmd: string, args?: object) => {
    calls.push({ cmd, args: args as Record<string, unknown> });
    const name = cmd.replace('plugin:http|', '');
    try {
      return Promise.resolve(handlers[name] ? handlers[name](args as Record<string, unknown>) : null);
    } catch (err) {
      return Promise.reject(err);
    }
  },
};

const head = { status: 200, statusText: 'OK', url: 'https://api.test/final', headers: [['Content-Type', 'application/pdf']], rid: 7 };

const address = 'kalvo://localhost/__kalvo/http-body/s';

/**
 * The app's scheme serving one body stream at `address`: the pieces in
 * order, then the end, or a wait for more when `holds` (failed by an abort
 * of the request, as the engine fails it).
 */
function serveStream(pieces: number[][], holds = false) {
  vi.stubGlobal('fetch', async (path: string, init?: RequestInit) => {
    expect(path).toBe(address);
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        for (const piece of pieces) controller.enqueue(Uint8Array.from(piece));
        if (!holds) controller.close();
        init?.signal?.addEventListener('abort', () => controller.error(new DOMException('aborted', 'AbortError')));
      },
    });
    return new Response(body, { headers: { 'X-Kalvo-Body': 'stream' } });
  });
  handlers.fetch_read_body = () => ({ done: false, stream: address });
}

beforeEach(() => {
  calls.length = 0;
  handlers = { fetch: () => 7, fetch_send: () => head };
});

describe('host fetch', () => {
  it('sends method, header pairs and body, and reads the streamed body in order', async () => {
    serveStream([[0, 255], [1], [65, 66]]);
    const body = Uint8Array.from([1, 2, 3]);
    const response = await hostFetch('https://api.test/doc', { method: 'POST', headers: { 'X-Device-Token': 't' }, body });
    expect(calls[0]).toEqual({
      cmd: 'plugin:http|fetch',
      args: { method: 'POST', url: 'https://api.test/doc', headers: [['X-Device-Token', 't']], body },
    });
    expect(response.status).toBe(200);
    expect(response.url).toBe('https://api.test/final');
    expect(response.headers.get('content-type')).toBe('application/pdf');
    expect([...new Uint8Array(await response.arrayBuffer())]).toEqual([0, 255, 1, 65, 66]);
    vi.unstubAllGlobals();
  });

  it('passes a priority hint to the host, and nothing for the default', async () => {
    for (const priority of ['low', 'high', 'auto', undefined] as const) {
      calls.length = 0;
      await hostFetch('https://api.test/doc', { method: 'GET', headers: {}, priority });
      expect(calls[0].args).toEqual({
        method: 'GET',
        url: 'https://api.test/doc',
        headers: [],
        body: null,
        ...(priority === 'low' || priority === 'high' ? { priority } : {}),
      });
    }
  });

  it('gives a body-less response for 204 and frees the host side', async () => {
    handlers.fetch_send = () => ({ ...head, status: 204, statusText: 'No Content' });
    const response = await hostFetch('https://api.test/x', { method: 'DELETE', headers: {} });
    expect(response.status).toBe(204);
    expect(await response.text()).toBe('');
    expect(calls.map((c) => c.cmd)).toContain('plugin:http|fetch_cancel_body');
  });

  it('passes the host refusal text on', async () => {
    handlers.fetch = () => {
      throw 'url not allowed on the configured scope: http://api.test/';
    };
    await expect(hostFetch('http://api.test/', { method: 'GET', headers: {} })).rejects.toThrow(
      'url not allowed on the configured scope: http://api.test/',
    );
  });

  it('aborting while the answer is awaited cancels the host request at once', async () => {
    handlers.fetch_send = () => new Promise(() => {});
    const controller = new AbortController();
    const pending = hostFetch('https://api.test/slow', { method: 'GET', headers: {}, signal: controller.signal });
    await vi.waitFor(() => expect(calls.some((c) => c.cmd === 'plugin:http|fetch_send')).toBe(true));
    controller.abort();
    await expect(pending).rejects.toThrow(REQUEST_CANCELLED);
    expect(calls.at(-1)).toEqual({ cmd: 'plugin:http|fetch_cancel', args: { rid: 7 } });
  });

  it('aborting mid-body fails the read and cancels the transfer', async () => {
    serveStream([[1]], true);
    const controller = new AbortController();
    const response = await hostFetch('https://api.test/big', { method: 'GET', headers: {}, signal: controller.signal });
    const reader = response.body!.getReader();
    expect((await reader.read()).value).toEqual(Uint8Array.from([1]));
    const next = reader.read();
    controller.abort();
    await expect(next).rejects.toThrow(REQUEST_CANCELLED);
    expect(calls.filter((c) => c.cmd === 'plugin:http|fetch_cancel')).toHaveLength(1);
    vi.unstubAllGlobals();
  });

  it('reads a streamed body from its one address, and a failed stream with the host text', async () => {
    let failStream = false;
    vi.stubGlobal('fetch', async (path: string) => {
      expect(path).toBe(address);
      const body = new ReadableStream<Uint8Array>({
        start(controller) {
          controller.enqueue(Uint8Array.from([7, 8]));
          if (failStream) controller.error(new TypeError('Load failed'));
          else controller.close();
        },
      });
      return new Response(body, { headers: { 'X-Kalvo-Body': 'stream' } });
    });
    let asked = 0;
    handlers.fetch_read_body = (args) => {
      expect(args).toEqual({ rid: 7, encoding: 'stream' });
      asked += 1;
      if (asked === 1) return { done: false, stream: address };
      throw REQUEST_CANCELLED;
    };
    const whole = await hostFetch('https://api.test/doc', { method: 'GET', headers: {} });
    expect([...new Uint8Array(await whole.arrayBuffer())]).toEqual([7, 8]);
    expect(asked).toBe(1);

    failStream = true;
    asked = 0;
    const failed = await hostFetch('https://api.test/doc', { method: 'GET', headers: {} });
    await expect(failed.arrayBuffer()).rejects.toThrow(REQUEST_CANCELLED);
    expect(asked).toBe(2);
    vi.unstubAllGlobals();
  });

  it('an already aborted signal sends nothing', async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(hostFetch('https://api.test/', { method: 'GET', headers: {}, signal: controller.signal })).rejects.toThrow(
      REQUEST_CANCELLED,
    );
    expect(calls).toEqual([]);
  });
});
