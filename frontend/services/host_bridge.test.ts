import { afterEach, describe, expect, it, vi } from 'vitest';
import { invokeCommand, isInHost, updaterDownloadAndInstall, webViewNeedsMarkGuard } from './host';

afterEach(() => {
  delete window.__KALVO__;
  delete window.__KALVO_MARK_GUARD__;
});

describe('script bridge', () => {
  it('is absent in a plain browser and refuses calls without touching anything', async () => {
    expect(isInHost()).toBe(false);
    await expect(invokeCommand('os_label')).rejects.toThrow('not running in the desktop host');
    // Listening outside the host gives a stop that does nothing: the call's own refusal comes through.
    await expect(updaterDownloadAndInstall({ version: '1.0.0' }, () => {})).rejects.toThrow('not running in the desktop host');
  });

  it('forwards calls and turns a synchronous throw into a rejection', async () => {
    const invoke = vi.fn().mockResolvedValueOnce(['p1']).mockImplementationOnce(() => {
      throw new Error('bad args');
    });
    window.__KALVO__ = { invoke };
    expect(isInHost()).toBe(true);
    expect(await invokeCommand('list_printers', {})).toEqual(['p1']);
    await expect(invokeCommand('print_test', { printerId: 1 })).rejects.toThrow('bad args');
    expect(invoke).toHaveBeenLastCalledWith('print_test', { printerId: 1 }, undefined);
  });

  it('stops listening through whatever the host gave back', async () => {
    const stop = vi.fn();
    window.__KALVO__ = { invoke: vi.fn().mockResolvedValue(null), listen: vi.fn().mockReturnValueOnce(stop).mockReturnValueOnce(Promise.resolve(stop)) };
    await updaterDownloadAndInstall({ version: '1.0.0' });
    await updaterDownloadAndInstall({ version: '1.0.0' });
    await Promise.resolve();
    await Promise.resolve();
    expect(stop).toHaveBeenCalledTimes(2);
  });
});

describe('the mark guard flag', () => {
  it.each<[unknown, boolean]>([[undefined, false], [true, true], ['true', false], [1, false]])('%j asks for it: %s', (flag, asked) => {
    window.__KALVO__ = { invoke: vi.fn() };
    if (flag !== undefined) (window as { __KALVO_MARK_GUARD__?: unknown }).__KALVO_MARK_GUARD__ = flag;
    expect(webViewNeedsMarkGuard()).toBe(asked);
  });
});
