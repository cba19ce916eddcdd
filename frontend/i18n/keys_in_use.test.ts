// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { sourceFiles } from '../source_files';
import { DICTIONARIES } from './language';

// Every text looked up as t('family.name'), and every quoted key of a known
// family (tables of keys such as the navigation items), must be in both languages.
const FAMILIES = new Set(Object.keys(DICTIONARIES.ar).map((key) => key.slice(0, key.indexOf('.'))));
const LOOKUP = /\bt\(\s*['"]([^'"]+)['"]/g;
const QUOTED = /['"]([a-z_]+)\.([a-z0-9_]+)['"]/g;

function keysInUse(): Map<string, string> {
  const found = new Map<string, string>();
  for (const file of sourceFiles()) {
    if (file.path.startsWith('i18n/')) continue;
    for (const m of file.text.matchAll(LOOKUP)) found.set(m[1], file.path);
    for (const m of file.text.matchAll(QUOTED)) if (FAMILIES.has(m[1])) found.set(`${m[1]}.${m[2]}`, file.path);
  }
  return found;
}

const has = (table: Record<string, string>, key: string) => Object.prototype.hasOwnProperty.call(table, key);

describe('dictionary keys in use', () => {
  it('exist in both dictionaries', () => {
    const used = keysInUse();
    expect(used.size).toBeGreaterThan(100);
    const missing = [...used]
      .filter(([key]) => !has(DICTIONARIES.ar, key) || !has(DICTIONARIES.en, key))
      .map(([key, path]) => `${key} (${path})`);
    expect(missing).toEqual([]);
  });

  it('both dictionaries hold the same keys', () => {
    expect(Object.keys(DICTIONARIES.en).sort()).toEqual(Object.keys(DICTIONARIES.ar).sort());
  });
});
