/** Joins style classes, skipping empty ones. */
export function cx(...names: Array<string | false | null | undefined>): string {
  return names.filter(Boolean).join(' ');
}

/** Callers may pass extra classes as `class` or `className`; both are added to the kit's own. */
export type ExtraClass = { class?: string; className?: string };
