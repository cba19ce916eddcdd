// The figures of the back end's statistics as texts: a count, and the change against yesterday.

/** A count as written; anything that is not a finite number gives "—". */
export function countText(value: unknown): string {
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '—';
}

export interface DeltaHint {
  arrow: '↑' | '↓' | null;
  text: string;
  positive: boolean;
}

export function deltaHint(delta: unknown, percentYesterday: string): DeltaHint {
  if (typeof delta !== 'number' || !Number.isFinite(delta)) return { arrow: null, text: '—', positive: false };
  return { arrow: delta >= 0 ? '↑' : '↓', text: `${Math.abs(delta)}${percentYesterday}`, positive: delta >= 0 };
}
