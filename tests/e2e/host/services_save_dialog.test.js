// save_export_file of the real program: the native save dialog, driven under
// Xvfb with xdotool, saving where the operator typed or answering null.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { startHost } from './harness.js';
import { displayOf } from './services_support.js';

const run = promisify(execFile);
let app;
let display;

/** Waits for the dialog, then types a path and Return, or presses Escape. */
async function answerDialog(path) {
  const env = { ...process.env, DISPLAY: display.DISPLAY, XAUTHORITY: display.XAUTHORITY };
  const find = await run('xdotool', ['search', '--sync', '--onlyvisible', '--name', '^Save As$'], { env, timeout: 30000 });
  const window = find.stdout.trim().split('\n')[0];
  await run('xdotool', ['windowfocus', '--sync', window], { env, timeout: 10000 });
  if (path === null) {
    await run('xdotool', ['key', '--window', window, 'Escape'], { env, timeout: 10000 });
    return;
  }
  await run('xdotool', ['key', '--window', window, 'ctrl+a'], { env, timeout: 10000 });
  await run('xdotool', ['type', '--delay', '5', '--window', window, path], { env, timeout: 30000 });
  await new Promise((r) => setTimeout(r, 300));
  await run('xdotool', ['key', '--window', window, 'Return'], { env, timeout: 10000 });
}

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
  const [answer] = await Promise.all([app.invoke('save_export_file', request), answerDialog(target)]);
  assert.deepEqual(answer, { ok: true, value: `${target}.csv` });
  assert.equal(readFileSync(`${target}.csv`, 'utf8'), request.contents);
});

test('cancelling the dialog answers null and writes nothing', async () => {
  const before = readdirSync(app.home);
  const [answer] = await Promise.all([app.invoke('save_export_file', request), answerDialog(null)]);
  assert.deepEqual(answer, { ok: true, value: null });
  assert.deepEqual(readdirSync(app.home), before);
  assert.ok(!existsSync(join(app.home, 'orders.csv')));
});
