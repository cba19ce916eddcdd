// save_export_file of the real program: the native save dialog, driven under
// Xvfb with xdotool, saving where the operator typed or answering null.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { startHost } from './harness.js';
import { answerSaveDialog, displayOf } from './services_support.js';

let app;
let display;

before(async () => {
  app = await startHost();
  display = displayOf(app.home);
});

after(async () => {
  if (app) await app.stop();
});

const request = { defaultName: 'orders.csv', contents: '\ufeffid,total\n1,2.500\n', filterName: 'Excel CSV', extensions: ['csv'] };

test('the dialog saves the export where the operator typed, adding the extension', async () => {
  const target = join(app.home, 'exports-report');
  const [answer] = await Promise.all([app.invoke('save_export_file', request), answerSaveDialog(display, target)]);
  assert.deepEqual(answer, { ok: true, value: `${target}.csv` });
  assert.equal(readFileSync(`${target}.csv`, 'utf8'), request.contents);
});

test('cancelling the dialog answers null and writes nothing', async () => {
  const before = readdirSync(app.home);
  const [answer] = await Promise.all([app.invoke('save_export_file', request), answerSaveDialog(display, null)]);
  assert.deepEqual(answer, { ok: true, value: null });
  assert.deepEqual(readdirSync(app.home), before);
  assert.ok(!existsSync(join(app.home, 'orders.csv')));
});
