// The page side of the host's process service.
import { bridgeInvoke } from './bridge';

/** Starts the program anew; the page goes away with it, so this only settles on failure. */
export async function relaunch(): Promise<void> {
  await bridgeInvoke('plugin:process|restart', {});
}

export async function exit(code = 0): Promise<void> {
  await bridgeInvoke('plugin:process|exit', { code });
}
