import { useEffect, useState } from 'preact/hooks';

// Whether the realtime channel is connected at this moment. REST answers
// alone do not mean that the device hears its print jobs, so the connection
// line reads this beside the connection monitor.
let up = false;
const listeners = new Set<(up: boolean) => void>();

export function channelIsUp(): boolean {
  return up;
}

export function setChannelUp(next: boolean): void {
  if (next === up) return;
  up = next;
  for (const listener of [...listeners]) {
    try {
      listener(up);
    } catch {
      // one broken subscriber must not silence the others
    }
  }
}

export function useChannelUp(): boolean {
  const [value, setValue] = useState(up);
  useEffect(() => {
    setValue(up);
    listeners.add(setValue);
    return () => void listeners.delete(setValue);
  }, []);
  return value;
}
