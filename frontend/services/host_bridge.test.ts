import { afterEach, describe, expect, it, vi } from 'vitest';
import { bridgeInvoke, bridgeListen, hasBridge, hostAsksForMarkGuard } from './native/bridge';

afterEach(() => {
  delete window.__KALVO__;
  delete window.__KALVO_MARK_GUARD__;
});

describe('script bridge', () => {
  it('is absent in a plain browser and refuses calls without touching anything', async () => {
    expect(hasBridge()).toBe(false);
    await expect(bridgeInvoke('os_label')).rejects.toThrow('not running in the desktop host');
    expect(bridgeListen('x', () => {})).toBeTypeOf('function');
  });

  it('forwards calls and turns a synchronous throw into a rejection', async () => {
    const invoke = vi.fn().mockResolvedValueOnce(['p1']).mockImplementationOnce(() => {
      throw new Error('bad args');
    });
    window.__KALVO__ = { invoke };
    expect(hasBridge()).toBe(true);
    expect(await bridgeInvoke('list_printers', {})).toEqual(['p1']);
    await expect(bridgeInvoke('print_test', { printerId: 1 })).rejects.toThrow('bad args');
    expect(invoke).toHaveBeenLastCalledWith('print_test', { printerId: 1 }, undefined);
  });

  it('stops listening through whatever the host gave back', async () => {
    const stop = vi.fn();
    window.__KALVO__ = { invoke: vi.fn(), listen: vi.fn().mockReturnValueOnce(stop).mockReturnValueOnce(Promise.resolve(stop)) };
    bridgeListen('a', () => {})();
    bridgeListen('b', () => {})();
    await Promise.resolve();
    await Promise.resolve();
    expect(stop).toHaveBeenCalledTimes(2);
  });
});

describe('the mark guard flag', () => {
  it.each<[unknown, boolean]>([[undefined, false], [true, true], ['true', false], [1, false]])('%j asks for it: %s', (flag, asked) => {
    if (flag !== undefined) (window as { __KALVO_MARK_GUARD__?: unknown }).__KALVO_MARK_GUARD__ = flag;
    expect(hostAsksForMarkGuard()).toBe(asked);
  });
});
