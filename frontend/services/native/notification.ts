// The page side of the host's desktop notifications.
import { bridgeInvoke } from './bridge';

export async function isPermissionGranted(): Promise<boolean> {
  return (await bridgeInvoke<unknown>('plugin:notification|is_permission_granted', {})) === true;
}

/** "granted", "denied" or "default". */
export async function requestPermission(): Promise<string> {
  const answer = await bridgeInvoke<unknown>('plugin:notification|request_permission', {});
  return answer === 'granted' || answer === 'denied' ? answer : 'default';
}

export async function sendNotification(options: { title: string; body?: string }): Promise<void> {
  const body = options.body?.trim();
  await bridgeInvoke('plugin:notification|notify', { options: body ? { title: options.title, body } : { title: options.title } });
}
