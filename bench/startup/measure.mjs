// Starts two programs in turn, ROUNDS times each (Kalvo, then the minimal
// page, then Kalvo again...), so that both see the same machine load. For
// every start: the time from exec to the page's load-finished mark, the CPU
// time the whole process tree (UI, web and network processes) spends in the
// IDLE_MS after that mark, and, at the end of that idle time, the tree's
// PSS, USS (private memory) and anonymous memory, and the web process's
// anonymous memory. USS counts library pages that no other process maps at
// that moment, so it drops when other WebKit programs run on the machine;
// the anonymous figures do not depend on them.
// Prints one JSON line per program with the medians and ranges. Run it under a
// display; run.sh does that.
//   node measure.mjs <label>=<program> <label>=<program>
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const programs = process.argv.slice(2).map((arg) => {
  const at = arg.indexOf('=');
  return { label: arg.slice(0, at), path: arg.slice(at + 1) };
});
const rounds = Number(process.env.ROUNDS || 10);
const idleMs = Number(process.env.IDLE_MS || 3000);
const ticksPerSecond = Number(process.env.CLK_TCK || 100);

const statFields = (pid) => {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return { comm: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')), rest: stat.slice(stat.lastIndexOf(')') + 2).split(' ') };
};
const children = (pid) => {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (Number(statFields(entry).rest[1]) === pid) out.push(Number(entry));
    } catch { /* gone */ }
  }
  return out;
};
const tree = (pid) => [pid, ...children(pid).flatMap(tree)];
// utime + stime, in seconds; fields 14 and 15 of stat, 12 and 13 after the name.
const cpuSeconds = (pid) => {
  try {
    const { rest } = statFields(pid);
    return (Number(rest[11]) + Number(rest[12])) / ticksPerSecond;
  } catch { return null; }
};
const rollup = (pid) => {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kib = (name) => Number(text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
    return { pss: kib('Pss'), uss: kib('Private_Clean') + kib('Private_Dirty'), anon: kib('Anonymous') };
  } catch { return { pss: 0, uss: 0, anon: 0 }; }
};
const isWebProcess = (pid) => {
  try { return statFields(pid).comm.startsWith('WebKitWebProces'); } catch { return false; }
};
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function startOnce({ label, path }) {
  const home = mkdtempSync(join(tmpdir(), 'kalvo-bench-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'), KALVO_STARTUP_MARK: '1' };
  const started = process.hrtime.bigint();
  const child = spawn(path, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const loadedNs = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${label}: no load mark within 60 s`)), 60000);
    const look = () => {
      const m = log.match(/kalvo-load-finished (\d+)/);
      if (m) { clearTimeout(timer); child.stderr.off('data', look); resolve(BigInt(m[1]) * 1000n); }
    };
    child.stderr.on('data', look);
    child.once('exit', (code) => reject(new Error(`${label}: exited with ${code}: ${log}`)));
  });
  // CPU at the mark; a process that starts later counts from zero.
  const before = new Map(tree(child.pid).map((pid) => [pid, cpuSeconds(pid)]));
  await new Promise((r) => setTimeout(r, idleMs));
  const pids = tree(child.pid);
  let cpu = 0;
  for (const pid of pids) cpu += Math.max(0, (cpuSeconds(pid) ?? 0) - (before.get(pid) ?? 0));
  const memory = pids.map(rollup);
  const web = pids.filter(isWebProcess).map(rollup);
  child.kill('SIGTERM');
  await new Promise((r) => child.once('exit', r));
  rmSync(home, { recursive: true, force: true });
  const mode = log.match(/^kalvo: rendering: (.*)$/m)?.[1] ?? 'WebKit default';
  return {
    loadMs: Number(loadedNs - started) / 1e6, cpuS: cpu, mode,
    pssMiB: memory.reduce((s, m) => s + m.pss, 0) / 1024, ussMiB: memory.reduce((s, m) => s + m.uss, 0) / 1024,
    anonMiB: memory.reduce((s, m) => s + m.anon, 0) / 1024,
    webAnonMiB: web.reduce((s, m) => s + m.anon, 0) / 1024,
  };
}

const results = new Map(programs.map((p) => [p.label, []]));
for (let round = 0; round < rounds; round++)
  for (const program of programs) results.get(program.label).push(await startOnce(program));

for (const { label } of programs) {
  const runs = results.get(label);
  const modes = [...new Set(runs.map((r) => r.mode))].join(' | ');
  const figures = { label, runs: runs.length, mode: modes };
  for (const key of ['loadMs', 'cpuS', 'pssMiB', 'ussMiB', 'anonMiB', 'webAnonMiB']) {
    const values = runs.map((r) => r[key]);
    figures[key] = median(values);
    figures[`${key}Range`] = [Math.min(...values), Math.max(...values)];
  }
  console.log(JSON.stringify(figures));
}
