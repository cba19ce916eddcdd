// While the print worker works, the window goes on: a service call and a
// fetch of the app's own scheme are answered during the print, the printing
// commands are still answered one at a time in the order they were called,
// and SIGTERM closes the window at once instead of after the worker.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { startRoad } from './print_road_support.js';

const until = async (what, check, timeoutMs = 40_000) => {
  const end = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
};

// Calls made from the page without waiting; their answers are kept in order.
const START_CALLS = `
  const calls = arguments[0];
  window.__answers = [];
  calls.forEach(([cmd, args], n) => window.__KALVO__.invoke(cmd, args).then(
    (value) => window.__answers.push([n, true, value]),
    (error) => window.__answers.push([n, false, String(error)])));
  return true;`;

describe('the window during a print', { timeout: 180_000 }, () => {
  let road;
  before(async () => { road = await startRoad(); });
  after(async () => { await road?.close(); });

  const printTests = () => road.workerRequests().filter((r) => r.cmd === 'print.test').length;

  test('service calls and the app scheme answer during a print; the commands keep their order', async () => {
    const { app } = road;
    await app.waitFor('return !!window.__KALVO__');
    // Long enough that nothing below can be late for it, even on a loaded machine.
    road.scenario({ delayMs: 15_000 });
    const before = printTests();
    await app.execute(START_CALLS, [[
      ['print_test', { printerId: 'sim-laser' }],
      ['os_label', {}],
      ['print_test', {}],
      ['list_printers', {}],
      ['no_such_command', {}],
    ]]);
    await until('the worker to have the print', () => printTests() > before);
    const during = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      Promise.all([
        window.__KALVO__.invoke('plugin:app|version'),
        fetch('/').then((r) => r.text()).then((t) => t.length),
      ]).then(([version, length]) => done({ version, length, answered: window.__answers.length }),
              (error) => done({ error: String(error) }));`);
    assert.equal(during.error, undefined);
    assert.equal(during.version, '0.2.11');
    assert.ok(during.length > 0);
    assert.equal(during.answered, 0, 'nothing answered before the print');
    road.scenario();
    await app.waitFor('return window.__answers.length === 5', 60_000);
    const answers = await app.execute('return window.__answers');
    assert.deepEqual(answers.map((a) => a[0]), [0, 1, 2, 3, 4]);
    assert.deepEqual(answers[0], [0, true, null]);
    assert.equal(answers[1][1], true);
    assert.equal(typeof answers[1][2], 'string');
    assert.deepEqual(answers[2], [2, false,
      'invalid args `printerId` for command `print_test`: command print_test missing required key printerId']);
    assert.equal(answers[3][1], true);
    assert.ok(Array.isArray(answers[3][2]));
    assert.deepEqual(answers[4], [4, false, 'Command no_such_command not found']);
  });

  test('SIGTERM during a print closes the window at once', async () => {
    const { app } = road;
    // Longer than the harness waits for the program to end by itself.
    road.scenario({ delayMs: 40_000 });
    const before = printTests();
    await app.execute(START_CALLS, [[['print_test', { printerId: 'sim-laser' }]]]);
    await until('the worker to have the print', () => printTests() > before);
    await app.stop({ signal: 'SIGTERM' });
    assert.doesNotMatch(app.log(), /did not end by itself/);
    assert.match(app.log(), /SIGTERM received; closing the window/);
  });
});
