// Runs the end-to-end test files of the folders given, as `node --test` does
// (one process per file, `concurrency` files at once, its TAP report on
// stdout, exit code 1 when a test failed), but starts the files that say
// "// e2e: takes long" first: a file is the unit that runs side by side, so
// a long one started last would end last, after the others are done.
// `node --test` starts them in name order.
//
//   node tests/e2e/run_files.mjs CONCURRENCY FOLDER...
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { run } from 'node:test';
import { tap } from 'node:test/reporters';

const [concurrency, ...folders] = process.argv.slice(2);
const files = folders.flatMap((folder) => readdirSync(folder).filter((name) => name.endsWith('.test.js')).sort()
  .map((name) => resolve(join(folder, name))));
const long = (file) => /^\/\/ e2e: takes long\b/m.test(readFileSync(file, 'utf8'));
const ordered = [...files.filter(long), ...files.filter((file) => !long(file))];

const stream = run({ files: ordered, concurrency: Number(concurrency) });
stream.on('test:fail', () => { process.exitCode = 1; });
stream.compose(tap).pipe(process.stdout);
