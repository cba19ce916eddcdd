/**
 * The text a failure already carries, trimmed and unmapped; else the fallback.
 * For failures whose texts are the program's own (order actions, print jobs).
 */
export function failureText(error: unknown, fallback = ''): string {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return text.trim() || fallback;
}
