// Loaded on first use only: the desktop-notification binding of the host.
import { notifications } from './host';

/** Whether desktop notifications may be shown, asking the operator once when not yet granted. */
export async function ensureNotificationPermission(): Promise<boolean> {
  try {
    if (await notifications.isPermissionGranted()) return true;
    return (await notifications.requestPermission()) === 'granted';
  } catch {
    return false;
  }
}

export async function showDesktopNotification(title: string, body?: string): Promise<void> {
  try {
    await notifications.send(title, body);
  } catch {
    // a notification that cannot be shown must never disturb the toast
  }
}
