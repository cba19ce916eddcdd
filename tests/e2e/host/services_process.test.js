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

// The new image, once it runs: while execve is under way the process may
// show neither a stack nor an environment yet, so this asks until both are
// there or the deadline passes.
async function replacedImage(home, pid, oldStack, deadline) {
  for (;;) {
    const stack = stackOf(pid);
    if (stack && stack !== oldStack) {
      try {
        const found = displayOf(home);
        if (found.pid === pid) return { stack, found };
      } catch {
        // not readable yet
      }
    }
    if (Date.now() > deadline) return { stack, found: null };
    await new Promise((r) => setTimeout(r, 100));
  }
}

test('restart re-executes the program in the same process, which shows its window again', async () => {
  app = await startHost();
  const before = displayOf(app.home);
  const stack = stackOf(before.pid);
  // The call never answers on success: the page goes away with the old image.
  // Asked for a moment later, so that this script's own answer usually gets
  // out first; on a busy machine the restart can overtake that answer, and
  // what counts is the new image below.
  await app.execute("setTimeout(() => window.__KALVO__.invoke('plugin:process|restart', {}), 300); return true;").catch(() => {});
  const replaced = await replacedImage(app.home, before.pid, stack, Date.now() + 30000);
  assert.notEqual(replaced.stack, stack, 'the program image was replaced');
  assert.equal(replaced.found?.pid, before.pid, 'the new image runs in the same process, with the same HOME');
  const env = { ...process.env, DISPLAY: replaced.found.DISPLAY, XAUTHORITY: replaced.found.XAUTHORITY };
  const shown = await run('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(before.pid), '--name', `^${appTitle}$`], {
    env,
    timeout: 30000,
  });
  assert.equal(shown.stdout.trim().split('\n').length, 1);
});
