const SEPARATORS = /[\s\-\u2013\u2014_/|]+/u;
const ONLY_DASHES = /^[\p{Pd}]+$/u;

/** One or two letters standing for a name, for avatars without a picture; `fallback` for a blank name. */
export function initials(name: string | null | undefined, fallback: string): string {
  const parts = String(name ?? '')
    .trim()
    .split(SEPARATORS)
    .map((p) => p.trim())
    .filter((p) => p !== '' && !ONLY_DASHES.test(p));
  if (parts.length === 0) return fallback;
  if (parts.length === 1) return Array.from(parts[0]).slice(0, 2).join('');
  return Array.from(parts[0])[0] + Array.from(parts[1])[0];
}
