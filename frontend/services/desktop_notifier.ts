// The host's desktop notifications as the toast service uses them. The
// binding is loaded on first use only, and permission is asked once per page
// load: every later notification reuses the answer.
import { isInHost } from './host';

let permission: Promise<boolean> | null = null;

function desktopPermission(): Promise<boolean> {
  if (!permission) {
    permission = isInHost()
      ? import('./notification_binding').then((m) => m.ensureNotificationPermission()).catch(() => false)
      : Promise.resolve(false);
  }
  return permission;
}

/** Lets tests start from a fresh page. */
export function forgetDesktopPermission(): void {
  permission = null;
}

export const desktopNotifier = {
  permission: desktopPermission,
  show: (title: string, body?: string): Promise<void> => import('./notification_binding').then((m) => m.showDesktopNotification(title, body)),
};
