// Sorting of table rows by a pressed column header.
export type SortDir = 'asc' | 'desc';

export function nextSort<K extends string>(key: K, dir: SortDir, clicked: K, defaultDir: SortDir = 'asc'): { key: K; dir: SortDir } {
  if (clicked === key) return { key, dir: dir === 'asc' ? 'desc' : 'asc' };
  return { key: clicked, dir: defaultDir };
}

const collator = new Intl.Collator('ar', { sensitivity: 'base', numeric: true });

export function compareText(a: string, b: string, dir: SortDir): number {
  const c = collator.compare(a, b);
  return dir === 'desc' ? -c : c;
}

export function compareNumber(a: number, b: number, dir: SortDir): number {
  return dir === 'desc' ? b - a : a - b;
}
