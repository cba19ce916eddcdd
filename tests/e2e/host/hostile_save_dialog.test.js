// The name the page proposes to the real save dialog: accepted as shown, it
// saves in the dialog's folder under a plain name with the export's extension.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { startHost } from './harness.js';
import { displayOf, waitForDialogGone } from './services_support.js';

const run = promisify(execFile);
/** Waits for the dialog of the program of `home` and accepts the name it proposes. */
async function acceptDialog(home) {
  const { DISPLAY, XAUTHORITY } = displayOf(home);
  const env = { ...process.env, DISPLAY, XAUTHORITY };
  const xdotool = (args, timeout = 10000) => run('xdotool', args, { env, timeout });
  const found = await xdotool(['search', '--sync', '--onlyvisible', '--name', '^Save As$'], 30000);
  const dialog = found.stdout.trim().split('\n')[0];
  await xdotool(['windowfocus', '--sync', dialog]);
  await xdotool(['key', '--window', dialog, 'Return']);
  await waitForDialogGone(env, dialog);
}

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
