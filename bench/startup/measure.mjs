// Starts a program RUNS times and prints the time from exec to its page's
// load-finished mark and the PSS of its whole process tree after IDLE_MS of
// idling (UI, web and network processes). Run it under a display; run.sh
// does that.   node measure.mjs <label> <program>
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [label, program] = process.argv.slice(2);
const runs = Number(process.env.RUNS || 5);
const idleMs = Number(process.env.IDLE_MS || 3000);

const children = (pid) => {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch { /* gone */ }
  }
  return out;
};
const tree = (pid) => [pid, ...children(pid).flatMap(tree)];
const pssKiB = (pid) => {
  try {
    const m = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
    return m ? Number(m[1]) : 0;
  } catch { return 0; }
};
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const times = [];
const pss = [];
for (let i = 0; i < runs; i++) {
  const home = mkdtempSync(join(tmpdir(), 'kalvo-bench-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'), KALVO_STARTUP_MARK: '1' };
  const started = process.hrtime.bigint();
  const child = spawn(program, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  const loadedNs = await new Promise((resolve, reject) => {
    let buf = '';
    const timer = setTimeout(() => reject(new Error(`${label}: no load mark within 60 s`)), 60000);
    child.stderr.on('data', (d) => {
      buf += d;
      const m = buf.match(/kalvo-load-finished (\d+)/);
      if (m) { clearTimeout(timer); resolve(BigInt(m[1]) * 1000n); }
    });
    child.once('exit', (code) => reject(new Error(`${label}: exited with ${code}: ${buf}`)));
  });
  times.push(Number(loadedNs - started) / 1e6);
  await new Promise((r) => setTimeout(r, idleMs));
  pss.push(tree(child.pid).reduce((sum, pid) => sum + pssKiB(pid), 0) / 1024);
  child.kill('SIGTERM');
  await new Promise((r) => child.once('exit', r));
  rmSync(home, { recursive: true, force: true });
}
console.log(JSON.stringify({ label, runs, loadMs: median(times), pssMiB: median(pss) }));
