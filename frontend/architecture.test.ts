// @vitest-environment node
import { posix } from 'node:path';
import { describe, expect, it } from 'vitest';
import { sourceFiles } from './source_files';

// Dependencies run one way: i18n, services and ui are the base; features
// (every other folder) build on the base; the shell puts features together.
const BASE: Record<string, readonly string[]> = {
  i18n: [],
  services: ['i18n'],
  ui: ['i18n'],
};
const FEATURE_MAY_USE = ['i18n', 'services', 'ui'];
const TOP = new Set(['shell', '']);

// Modules of one feature that other features may use: the printers page lists
// and tests printers through the print agent.
const SHARED = new Set([
  'print_agent/agent.ts',
]);

const IMPORT = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+)['"](\.{1,2}\/[^'"]+)['"]/g;

const folderOf = (path: string) => (path.includes('/') ? path.slice(0, path.indexOf('/')) : '');

/** Every relative import as "from → to" with the target resolved from the front end's root. */
function edges(files = sourceFiles()) {
  const known = new Set(files.map((f) => f.path));
  const resolve = (target: string) =>
    [target, `${target}.ts`, `${target}.tsx`, `${target}/index.ts`].find((p) => known.has(p)) ?? target;
  return files.flatMap((f) =>
    [...f.text.matchAll(IMPORT)].map((m) => ({ from: f.path, to: resolve(posix.normalize(posix.join(posix.dirname(f.path), m[1]))) })),
  );
}

export function edgeRefusal(from: string, to: string): string | null {
  const a = folderOf(from);
  const b = folderOf(to);
  if (a === b || TOP.has(a)) return null;
  if (a in BASE) return BASE[a].includes(b) ? null : `${a}/ may not import ${b || 'the root'}`;
  if (b === 'shell' || b === '') return 'features never import the shell';
  if (FEATURE_MAY_USE.includes(b) || SHARED.has(to)) return null;
  return `${to} is internal to ${b}/`;
}

describe('folder edges', () => {
  it('every import of the source follows the allowed table', () => {
    const refused = edges()
      .map((e) => ({ ...e, why: edgeRefusal(e.from, e.to) }))
      .filter((e) => e.why !== null)
      .map((e) => `${e.from} → ${e.to}: ${e.why}`);
    expect(refused).toEqual([]);
  });

  it.each([
    ['ui/toast.tsx', 'services/host.ts', false],
    ['services/session.tsx', 'ui/kit.tsx', false],
    ['i18n/language.tsx', 'services/rest_call.ts', false],
    ['orders/dashboard.tsx', 'shell/screens.tsx', false],
    ['back_office/reports_page.tsx', 'orders/dashboard.tsx', false],
    ['orders/printers_page.tsx', 'print_agent/agent.ts', true],
    ['orders/printers_page.tsx', 'print_agent/device_channel.ts', false],
    ['settings/settings_page.tsx', 'services/rest_call.ts', true],
    ['ui/store_identity.tsx', 'i18n/language.tsx', true],
    ['shell/screens.tsx', 'orders/dashboard.tsx', true],
  ])('%s → %s allowed: %s', (from, to, allowed) => {
    expect(edgeRefusal(from, to) === null).toBe(allowed);
  });

  it('reads every kind of relative import', () => {
    const found = edges([
      { path: 'ui/a.ts', text: "import x from '../services/b';\nimport type { Y } from './c';\nexport { z } from '../orders/d';\nimport '../shell/e.css';\nvoid import('../print_agent/f');" },
    ]).map((e) => e.to);
    expect(found).toEqual(['services/b', 'ui/c', 'orders/d', 'shell/e.css', 'print_agent/f']);
  });
});
