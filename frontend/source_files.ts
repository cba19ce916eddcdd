// The front end's own source files as text, for the tests that read the tree
// (folder edges, dictionary keys in use). Test files and the test support
// beside them ("*.test_support.tsx") are left out.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

export const FRONTEND_ROOT = fileURLToPath(new URL('.', import.meta.url));

const SKIPPED_DIRS = new Set(['node_modules', 'public', 'dist']);

export interface SourceFile {
  /** Path from the front end's root with forward slashes, such as "orders/dashboard.tsx". */
  path: string;
  text: string;
}

function walk(dir: string, out: string[]): void {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (entry.isDirectory()) {
      if (!SKIPPED_DIRS.has(entry.name)) walk(join(dir, entry.name), out);
    } else if (/\.tsx?$/.test(entry.name) && !/\.test(_support)?\.tsx?$/.test(entry.name) && !entry.name.endsWith('.d.ts')) {
      out.push(join(dir, entry.name));
    }
  }
}

export function sourceFiles(): SourceFile[] {
  const paths: string[] = [];
  walk(FRONTEND_ROOT, paths);
  return paths.sort().map((full) => ({ path: relative(FRONTEND_ROOT, full).split('\\').join('/'), text: readFileSync(full, 'utf8') }));
}
