// The name the page proposes to the real save dialog: accepted as shown, it
// saves in the dialog's folder under a plain name with the export's extension.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { startHost } from './harness.js';
import { answerSaveDialog, displayOf } from './services_support.js';

/** Waits for the dialog of the program of `home` and accepts the name it proposes. */
const acceptDialog = (home) => answerSaveDialog(displayOf(home), undefined);

test('a proposed name never leaves the folder, hides nothing and keeps its extension', async (t) => {
  // The dialog opens in the program's working folder: a fresh one of this test.
  const folder = mkdtempSync(join(tmpdir(), 'kalvo-save-'));
  const cwd = process.cwd();
  process.chdir(folder);
  t.after(() => { process.chdir(cwd); rmSync(folder, { recursive: true, force: true }); });
  const app = await startHost();
  t.after(() => app.stop());
  const cases = [
    ['../../../kalvo-escape', 'kalvo-escape.csv'],
    ['invoice\u202Evsc.exe', 'invoicevsc.exe.csv'],
    ['line\nbreak.csv', 'linebreak.csv'],
  ];
  const folders = new Set();
  for (const [defaultName, expected] of cases) {
    const request = { defaultName, contents: 'id\n1\n', filterName: 'Excel CSV', extensions: ['csv'] };
    const [answer] = await Promise.all([app.invoke('save_export_file', request), acceptDialog(app.home)]);
    assert.equal(answer.ok, true, answer.error);
    assert.equal(basename(answer.value), expected, defaultName);
    assert.equal(readFileSync(answer.value, 'utf8'), request.contents);
    folders.add(dirname(answer.value));
  }
  assert.deepEqual([...folders], [folder], 'every export lands in the folder the dialog showed');
  assert.ok(!existsSync('/kalvo-escape.csv'));
});
