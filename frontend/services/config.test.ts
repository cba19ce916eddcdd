import { afterEach, describe, expect, it, vi } from 'vitest';
import { standInOrigin } from './config';

describe('the development build\'s stand-in address', () => {
  afterEach(() => {
    delete (globalThis as { __KALVO_DEV_BACKEND__?: unknown }).__KALVO_DEV_BACKEND__;
    vi.resetModules();
  });

  it('takes a loopback http origin with a port and nothing else', () => {
    const cases: [unknown, string][] = [
      ['http://127.0.0.1:43117', 'http://127.0.0.1:43117'],
      ['http://localhost:5000', 'http://localhost:5000'],
      [undefined, 'http://127.0.0.1:4000'],
      ['', 'http://127.0.0.1:4000'],
      ['https://127.0.0.1:43117', 'http://127.0.0.1:4000'],
      ['http://127.0.0.1:43117/', 'http://127.0.0.1:4000'],
      ['http://127.0.0.1:43117/api', 'http://127.0.0.1:4000'],
      ['http://127.0.0.1', 'http://127.0.0.1:4000'],
      ['http://127.0.0.1:0', 'http://127.0.0.1:4000'],
      ['http://evil.example:4000', 'http://127.0.0.1:4000'],
      ['http://127.0.0.1:4000@evil.example', 'http://127.0.0.1:4000'],
      [{ toString: () => 'http://127.0.0.1:1' }, 'http://127.0.0.1:4000'],
    ];
    for (const [given, origin] of cases) expect(standInOrigin(given), String(given)).toBe(origin);
  });

  it('is what the page\'s addresses are built on when the host hands one over', async () => {
    (globalThis as { __KALVO_DEV_BACKEND__?: unknown }).__KALVO_DEV_BACKEND__ = 'http://127.0.0.1:43117';
    vi.resetModules();
    const config = await import('./config');
    expect([config.apiBase, config.siteBase, config.apiRoot]).toEqual([
      'http://127.0.0.1:43117', 'http://127.0.0.1:43117', 'http://127.0.0.1:43117/api/v1',
    ]);
    const map = await import('../settings/map_config');
    expect(map.TILE_URL_TEMPLATE).toBe('http://127.0.0.1:43117/tiles/{z}/{x}/{y}.png');
  });
});
