// The page side of the host's opener: addresses go to the system's default
// program when the host's opener scope admits them.
import { bridgeInvoke } from './bridge';

export async function openUrl(url: string): Promise<void> {
  await bridgeInvoke('plugin:opener|open_url', { url });
}

export async function revealItemInDir(path: string): Promise<void> {
  await bridgeInvoke('plugin:opener|reveal_item_in_dir', { paths: [path] });
}
