/** The text a failed call carries, trimmed; empty when it carries none. */
export function failureText(err: unknown): string {
  const text = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
  return text.trim();
}
