import type { ComponentChildren } from 'preact';
import { OfflineBanner } from '../services/connection';
import { AppShell } from './app_shell';
import { PairingScreen } from './pairing';

export function LoginLayout() {
  return (
    <div class="layout">
      <OfflineBanner />
      <div class="layout__body">
        <PairingScreen />
      </div>
    </div>
  );
}

export function ShellLayout({ children }: { children?: ComponentChildren }) {
  return (
    <div class="layout">
      <OfflineBanner />
      <div class="layout__body">
        <AppShell>{children}</AppShell>
      </div>
    </div>
  );
}
