import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';

const updater = vi.hoisted(() => ({ check: vi.fn(), install: vi.fn() }));
vi.mock('../services/updater', async () => {
  const real = await vi.importActual<typeof import('../services/updater')>('../services/updater');
  return { ...real, checkForUpdate: updater.check, installUpdate: updater.install };
});
vi.mock('../i18n/language', async () => {
  const real = await vi.importActual<typeof import('../i18n/language')>('../i18n/language');
  return { ...real, useLanguage: () => ({ language: 'en', t: real.translator('en') }) };
});

import { UpdateDialog } from './update_dialog';

afterEach(() => {
  cleanup();
  updater.check.mockReset();
  updater.install.mockReset();
});

const settle = () => act(async () => {});

describe('UpdateDialog', () => {
  it('checks once per mount, silently, and asks when a release is offered', async () => {
    updater.check.mockResolvedValue({ status: 'available', version: '0.3.0' });
    const view = render(<UpdateDialog />);
    await settle();
    view.rerender(<UpdateDialog />);
    await settle();
    expect(updater.check).toHaveBeenCalledTimes(1);
    expect(updater.check).toHaveBeenCalledWith(true);
    const dialog = screen.getByRole('dialog', { name: 'Update available' });
    expect(dialog.textContent).toContain('Version v0.3.0 available. Update now?');
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(dialog.parentElement!);
    expect(screen.queryByRole('dialog')).not.toBeNull();

    fireEvent.click(screen.getByText('Later'));
    expect(screen.queryByRole('dialog')).toBeNull();
    view.unmount();
    render(<UpdateDialog />);
    await settle();
    expect(updater.check).toHaveBeenCalledTimes(2);
  });

  it.each(['up-to-date', 'unavailable', 'error'])('shows nothing for %s', async (status) => {
    updater.check.mockResolvedValue({ status, message: 'x' });
    const view = render(<UpdateDialog />);
    await settle();
    expect(view.container.innerHTML).toBe('');
  });

  it('shows the progress while installing and closes silently when the install fails', async () => {
    updater.check.mockResolvedValue({ status: 'available', version: '0.3.0' });
    let fail: (e: Error) => void = () => {};
    let progress: (p: { downloaded: number; total: number | null }) => void = () => {};
    updater.install.mockImplementation(
      (onProgress) =>
        new Promise((_, reject) => {
          progress = onProgress;
          fail = reject;
        }),
    );
    render(<UpdateDialog />);
    await settle();
    fireEvent.click(screen.getByText('Update Now'));
    await settle();
    expect(screen.getByText('Updating…').closest('button')!.disabled).toBe(true);
    expect(screen.getByText('Later').closest('button')!.disabled).toBe(true);
    expect(screen.getByText('جاري التحميل…')).toBeTruthy();
    await act(async () => progress({ downloaded: 512, total: 1024 }));
    expect(screen.getByText('جاري التحميل… 50%')).toBeTruthy();
    await act(async () => fail(new Error('boom')));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.body.textContent).not.toContain('boom');
  });

  it('drops an answer that arrives after the shell has gone', async () => {
    let answer: (v: unknown) => void = () => {};
    updater.check.mockReturnValue(new Promise((r) => (answer = r)));
    const view = render(<UpdateDialog />);
    view.unmount();
    await act(async () => answer({ status: 'available', version: '0.3.0' }));
    expect(document.body.textContent).toBe('');
  });
});
