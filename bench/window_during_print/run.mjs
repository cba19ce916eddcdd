// The window while the print worker works: a key typed into the page, a
// service call of the page and a fetch of the app's own scheme, each timed
// idle and then during a print whose (simulated) worker takes 10 s, side by
// side in one run. Prints the medians and each one's difference to idle
// (target: within 100 ms).
//
//   bash bench/window_during_print/run.sh [rounds]      (KALVO_BUILD_DIR=build)
import { setTimeout as sleep } from 'node:timers/promises';
import { startRoad } from '../../tests/e2e/host/print_road_support.js';

const rounds = Number(process.argv[2] ?? 5);
const WORKER_MS = 10_000;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const road = await startRoad();
try {
  const { app } = road;
  await app.waitFor('return !!window.__KALVO__');
  await app.execute(`
    const input = document.createElement('input');
    input.id = 'bench-input';
    input.style.cssText = 'position:fixed;top:0;left:0;width:80px;height:20px;z-index:99999';
    document.body.appendChild(input);
    input.focus();
    return true;`);

  // One round of the three, each timed from here (node) to its answer.
  const measureRound = async () => {
    const key = async () => {
      const t0 = performance.now();
      await app.execute(`document.getElementById('bench-input').focus(); return true;`);
      await app.actions([{ type: 'key', id: 'kb', actions: [{ type: 'keyDown', value: 'a' }, { type: 'keyUp', value: 'a' }] }]);
      await app.waitFor(`return document.getElementById('bench-input').value.length > 0`, 60_000);
      const ms = performance.now() - t0;
      await app.execute(`document.getElementById('bench-input').value = ''; return true;`);
      return ms;
    };
    const timed = async (script) => {
      const t0 = performance.now();
      const answer = await app.executeAsync(`const done = arguments[arguments.length - 1];\n${script}`);
      if (answer?.error) throw new Error(answer.error);
      return performance.now() - t0;
    };
    return {
      input: await key(),
      call: await timed(`window.__KALVO__.invoke('plugin:app|version').then((v) => done({ v }), (e) => done({ error: String(e) }));`),
      fetch: await timed(`fetch('/?' + Math.random()).then((r) => r.arrayBuffer()).then((b) => done({ n: b.byteLength }), (e) => done({ error: String(e) }));`),
    };
  };

  const printTests = () => road.workerRequests().filter((r) => r.cmd === 'print.test').length;
  const idle = [];
  const during = [];
  for (let i = 0; i < rounds; i++) {
    idle.push(await measureRound());
    road.scenario({ delayMs: WORKER_MS });
    const before = printTests();
    await app.execute(`window.__printDone = false;
      window.__KALVO__.invoke('print_test', { printerId: 'sim-laser' }).finally(() => { window.__printDone = true; }); return true;`);
    const end = Date.now() + 30_000;
    while (printTests() <= before && Date.now() < end) await sleep(20);
    during.push(await measureRound());
    const stillPrinting = !(await app.execute('return window.__printDone'));
    if (!stillPrinting) console.log(`round ${i + 1}: the print ended before the round did`);
    await app.waitFor('return window.__printDone', 60_000);
    road.scenario();
  }
  console.log(`window during a print (worker ${WORKER_MS / 1000} s), ${rounds} rounds, median ms`);
  console.log('             idle   during   difference   target <= 100');
  for (const what of ['input', 'call', 'fetch']) {
    const a = median(idle.map((r) => r[what]));
    const b = median(during.map((r) => r[what]));
    const diff = b - a;
    console.log(`${what.padEnd(10)} ${a.toFixed(1).padStart(7)} ${b.toFixed(1).padStart(8)} ${diff.toFixed(1).padStart(12)}   ${diff <= 100 ? 'ok' : 'over'}`);
  }
} finally {
  await road.close();
}
