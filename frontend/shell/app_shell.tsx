import type { ComponentChildren } from 'preact';
import { useEffect } from 'preact/hooks';
import { useNavigate } from '../services/router';
import { Sidebar } from './sidebar';
import { DeviceChannelKeeper } from '../print_agent/channel_keeper';
import { NewOrderWatcher } from '../orders/new_order_watcher';
import { PICKUP_PATH } from '../orders/pickup_desk';
import { UpdateDialog } from './update_dialog';
import './shell.css';

/** F2 opens the pickup desk from anywhere in the shell, text fields included. */
function usePickupHotKey() {
  const navigate = useNavigate();
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'F2') return;
      e.preventDefault();
      navigate(PICKUP_PATH);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [navigate]);
}

export function AppShell({ children }: { children?: ComponentChildren }) {
  usePickupHotKey();
  return (
    <div class="shell">
      <div class="shell__glow" aria-hidden="true" />
      <DeviceChannelKeeper />
      <NewOrderWatcher />
      <Sidebar />
      <main class="shell__main">
        <div class="shell__content animate-fade-up">{children}</div>
      </main>
      <UpdateDialog />
    </div>
  );
}
