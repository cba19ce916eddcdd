/**
 * The text a failure already carries, trimmed and unmapped; else the
 * fallback. The request layer's failures carry operator texts already, and
 * so do the program's own (order actions, print jobs, exports, the updater).
 */
export function failureText(error: unknown, fallback = ''): string {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return text.trim() || fallback;
}
