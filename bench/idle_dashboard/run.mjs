// CPU of all the program's processes (host, web and network process) while
// the paired counter sits idle on its dashboard, painting without
// compositing (the harness's setting, the default on a machine without a
// GPU), side by side with the same page with every animation paused; the
// two alternate, so that the machine's load weighs on both alike. Target:
// the page as built at most 5 % of a core.
//
//   bash bench/idle_dashboard/run.sh [seconds per measure] [rounds]   (KALVO_BUILD_DIR=build)
// BENCH_IDLE_CSS='<css>' measures a third page: the one as built with that
// style sheet added (to try another way of painting something).
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { pairThroughScreen, startRoad } from '../../tests/e2e/host/print_road_support.js';

const seconds = Number(process.argv[2] ?? 10);
const rounds = Number(process.argv[3] ?? 3);
const TICKS = 100;  // USER_HZ
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const cpuTicks = (pid) => {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch { return 0; }
};

// CSS animations paused, and the connection dots' stepped pulse held still
// (its steps then change nothing that is painted).
const PAUSED = '*, *::before, *::after { animation-play-state: paused !important; } ' +
  '.conn-line__dot, .account-pill__dot { opacity: 1 !important; }';
const pages = [['as built', ''], ['animations paused', PAUSED]];
if (process.env.BENCH_IDLE_CSS) pages.push(['with BENCH_IDLE_CSS', process.env.BENCH_IDLE_CSS]);

const road = await startRoad();
try {
  const { app } = road;
  await pairThroughScreen(road);
  await app.waitFor('return !!document.querySelector(".conn-line--online")', 60_000);
  await sleep(3000);  // the dashboard's first loads settle
  const setStyle = (css) => app.execute(`
    let s = document.getElementById('bench-idle-style');
    if (!s) { s = document.createElement('style'); s.id = 'bench-idle-style'; document.head.appendChild(s); }
    s.textContent = arguments[0]; return true;`, [css]);
  const measure = async () => {
    const pids = app.processes().map((p) => p.pid);
    const before = pids.map(cpuTicks);
    const t0 = performance.now();
    await sleep(seconds * 1000);
    const wall = (performance.now() - t0) / 1000;
    const used = pids.reduce((sum, pid, i) => sum + cpuTicks(pid) - before[i], 0) / TICKS;
    return (100 * used) / wall;
  };
  const results = Object.fromEntries(pages.map(([name]) => [name, []]));
  for (let r = 0; r < rounds; r++) {
    for (const [name, css] of pages) {
      await setStyle(css);
      await sleep(1000);
      results[name].push(await measure());
    }
  }
  await setStyle('');
  const dot = await app.execute(`const d = document.querySelector('.conn-line__dot'); return { animation: getComputedStyle(d).animationName, opacity: d.style.opacity }`);
  console.log(`idle on the dashboard, all the program's processes, ${rounds} x ${seconds} s each, % of one core (median)`);
  for (const [name] of pages) {
    console.log(`${name.padEnd(22)} ${median(results[name]).toFixed(1).padStart(6)} %   (${results[name].map((x) => x.toFixed(1)).join(', ')})`);
  }
  const built = median(results['as built']);
  console.log(`as built: ${built <= 5 ? 'within' : 'over'} the target of 5 %; the dot's CSS animation: ${dot.animation}, its opacity now: ${dot.opacity || 'none set'}`);
} finally {
  await road.close();
}
