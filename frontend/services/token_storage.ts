// Where the device token is kept: the host's protected per-user store, or,
// in a plain browser, this page's memory only (never page storage).
import { isInHost, protectedStore } from './host';

export const TOKEN_KEY = 'nadr.deviceToken';

let memoryToken: string | null = null;

export async function readToken(): Promise<string | null> {
  if (!isInHost()) return memoryToken;
  const value = await protectedStore.get(TOKEN_KEY);
  return typeof value === 'string' && value !== '' ? value : null;
}

export async function writeToken(token: string): Promise<void> {
  if (!isInHost()) {
    memoryToken = token;
    return;
  }
  await protectedStore.set(TOKEN_KEY, token);
}

export async function removeToken(): Promise<void> {
  memoryToken = null;
  if (isInHost()) await protectedStore.delete(TOKEN_KEY);
}
