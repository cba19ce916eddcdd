// The process service of the real program: a restart runs the program's own
// executable again in the same process, which opens its window anew.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { promisify } from 'node:util';
import { appTitle, startHost } from './harness.js';
import { displayOf } from './services_support.js';

const run = promisify(execFile);
let app;
after(async () => {
  if (app) await app.stop();
});

// Where the process's stack lies: a new program image gets a new place
// (address-space randomisation), while the process id stays.
const stackOf = (pid) => readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').find((line) => line.endsWith('[stack]'));

test('restart re-executes the program in the same process, which shows its window again', async () => {
  app = await startHost();
  const before = displayOf(app.home);
  const stack = stackOf(before.pid);
  // The call never answers on success: the page goes away with the old image.
  // Asked for a moment later, so that this script's own answer gets out first.
  await app.execute("setTimeout(() => window.__KALVO__.invoke('plugin:process|restart', {}), 300); return true;");
  const deadline = Date.now() + 30000;
  while (stackOf(before.pid) === stack && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.notEqual(stackOf(before.pid), stack, 'the program image was replaced');
  assert.equal(displayOf(app.home).pid, before.pid);
  const env = { ...process.env, DISPLAY: before.DISPLAY, XAUTHORITY: before.XAUTHORITY };
  const shown = await run('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(before.pid), '--name', `^${appTitle}$`], {
    env,
    timeout: 30000,
  });
  assert.equal(shown.stdout.trim().split('\n').length, 1);
});
