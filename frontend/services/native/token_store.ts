// The page side of the host's protected token store. When the host cannot
// reach the system's secret store it keeps values in its memory only; every
// answer says so, and the first such answer raises the window event
// "nadr:token-store-memory-only" so that the operator can be told that the
// pairing will not survive a restart.
import { MEMORY_ONLY_EVENT } from '../events';
import { bridgeInvoke } from './bridge';

let persistent: boolean | null = null;

function note(answer: unknown): void {
  if (!answer || typeof answer !== 'object' || typeof (answer as { persistent?: unknown }).persistent !== 'boolean') return;
  const now = (answer as { persistent: boolean }).persistent;
  const before = persistent;
  persistent = now;
  if (!now && before !== false && typeof window !== 'undefined') window.dispatchEvent(new Event(MEMORY_ONLY_EVENT));
}

/** True when stored values outlive the program, false when kept in memory only, null before the first answer. */
export function isTokenStorePersistent(): boolean | null {
  return persistent;
}

export async function getToken(key: string): Promise<string | null> {
  const answer = await bridgeInvoke<{ value?: unknown; persistent?: boolean }>('plugin:token-store|get', { key });
  note(answer);
  return typeof answer?.value === 'string' ? answer.value : null;
}

export async function setToken(key: string, value: string): Promise<void> {
  note(await bridgeInvoke('plugin:token-store|set', { key, value }));
}

export async function deleteToken(key: string): Promise<void> {
  note(await bridgeInvoke('plugin:token-store|delete', { key }));
}
