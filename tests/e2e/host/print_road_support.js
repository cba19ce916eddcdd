// Shared steps of the print-road tests: the stand-in, the simulated worker's
// scenario file, the program, pairing through the screen, and small page helpers.
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { programPath, repoRoot, startHost } from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const READY_PRINTERS = [
  { id: 'sim-laser', name: 'Simulated Laser', status: 'online', isDefault: true, supportsColor: false, supportsDuplex: true, queueCount: 0 },
  { id: 'sim-color', name: 'Simulated Colour', status: 'online', isDefault: false, supportsColor: true, supportsDuplex: true, queueCount: 0 },
];

// Runs the program with an unlocked Secret Service on its D-Bus session. The
// keyring file lives under $XDG_DATA_HOME, so a later run with the same HOME
// finds what an earlier one stored (the pairing survives a restart).
export const KEYRING_WRAPPER = `#!/bin/sh
printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \\
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
  i=$((i + 1)); [ "$i" -gt 300 ] && break; sleep 0.1
done
"$KALVO_PROGRAM" "$@"
status=$?
kill "$keyring" 2>/dev/null
exit "$status"
`;

// The stand-in on a free port (or `port`), and the program talking to it.
// Options: host (options of startHost), restartable (a HOME of the road's own
// and a Secret Service, for road.restart()).
export async function startRoad({ port = 0, host = {}, restartable = false } = {}) {
  const { startDevServer } = await import(join(repoRoot, 'devserver', 'controls', 'control.js'));
  let dev;
  for (let attempt = 0; ; attempt++) {
    try {
      dev = await startDevServer({ port });
      break;
    } catch (err) {
      if (err?.code !== 'EADDRINUSE' || attempt > 20) throw err;
      await sleep(250);
    }
  }
  const work = mkdtempSync(join(tmpdir(), 'kalvo-road-'));
  const scenarioPath = join(work, 'scenario.json');
  const printedDir = join(work, 'printed');
  const requestLog = join(work, 'requests.log');
  // The worker reads its scenario afresh on every start, so a test can change it between jobs.
  const scenario = (extra = {}) =>
    writeFileSync(scenarioPath, JSON.stringify({ printers: READY_PRINTERS, outputDir: printedDir, requestLog, ...extra }));
  scenario();
  const hostOptions = { backend: dev, ...host, env: { PRINT_WORKER_SIM_SCENARIO: scenarioPath, ...host.env } };
  if (restartable) {
    const wrapper = join(work, 'kalvo-with-keyring');
    writeFileSync(wrapper, KEYRING_WRAPPER);
    chmodSync(wrapper, 0o755);
    hostOptions.home = join(work, 'home');
    mkdirSync(hostOptions.home);
    hostOptions.program = wrapper;
    hostOptions.env.KALVO_PROGRAM = host.program ?? programPath();
  }
  let app;
  try {
    app = await startHost(hostOptions);
  } catch (err) {
    await dev.close();
    rmSync(work, { recursive: true, force: true });
    throw err;
  }
  const road = {
    dev, app, work, printedDir, requestLog, scenario,
    printed: () => { try { return readdirSync(printedDir).sort(); } catch { return []; } },
    workerRequests: () => { try { return readFileSync(requestLog, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)); } catch { return []; } },
    // Kills the program alone, as a crash or the task manager would: the
    // worker it started lives on. The rest of the session goes with stop().
    async kill() {
      const pid = programPid(road.app);
      if (pid === null) throw new Error('the program is not running');
      process.kill(pid, 'SIGKILL');
      for (let i = 0; existsSync(`/proc/${pid}`) && !isZombie(pid); i++) {
        if (i > 200) throw new Error(`the program ${pid} outlived SIGKILL`);
        await sleep(50);
      }
    },
    // A new run of the program on the same HOME (restartable roads only).
    async restart() {
      await road.app.stop().catch(() => {});
      road.app = await startHost(hostOptions);
      return road.app;
    },
    async close() {
      await road.app.stop().catch(() => {});
      await dev.close().catch(() => {});
      rmSync(work, { recursive: true, force: true });
    },
  };
  return road;
}

function isZombie(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

// Fills an input the way typing does, so that the screen's own handlers see it.
export const fillScript = `
  const [selector, value] = arguments;
  const el = document.querySelector(selector);
  if (!el) return false;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
  el.dispatchEvent(new Event('input', { bubbles: true }));
  return true;`;

export async function click(app, selector, text) {
  await app.waitFor(`return [...document.querySelectorAll(${JSON.stringify(selector)})].some((e) => !e.disabled && (${JSON.stringify(text ?? null)} === null || e.textContent.includes(${JSON.stringify(text ?? '')})))`);
  await app.execute(`const [s, t] = arguments; [...document.querySelectorAll(s)].find((e) => !e.disabled && (t === null || e.textContent.includes(t))).click();`, [selector, text ?? null]);
}

export async function pairThroughScreen(road) {
  const { app, dev } = road;
  const info = await dev.info();
  await app.waitFor('return !!document.querySelector(".pairing__form input[type=password]")', 30000);
  await app.execute(fillScript, ['.pairing__form input:not([type=password])', info.store_slug]);
  await app.execute(fillScript, ['.pairing__form input[type=password]', info.device_password]);
  await click(app, '.pairing__form button[type=submit]');
  // The stand-in's development mode hands back the code, and the screen fills it in.
  await app.waitFor('return /\\d{4,6}/.test(document.querySelector(".pairing__form input")?.value ?? "")', 20000);
  await click(app, '.pairing__form button[type=submit]');
  await app.waitFor('return !!document.querySelector(".dashboard")', 30000);
  const device = (await dev.state()).devices.at(-1);
  return device;
}

// The program's desktop notifications, seen on its own D-Bus session: the
// bridge is frozen, so they are watched where they leave the program.
function findProgram(app) {
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (!readlinkSync(`/proc/${pid}/exe`).endsWith('/Kalvo')) continue;
      const env = Object.fromEntries(readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean)
        .map((kv) => [kv.slice(0, kv.indexOf('=')), kv.slice(kv.indexOf('=') + 1)]));
      if (env.HOME === app.home && !isZombie(pid)) return { pid: Number(pid), env };
    } catch { /* gone or not ours */ }
  }
  return null;
}

const programEnv = (app) => findProgram(app)?.env ?? null;
const programPid = (app) => findProgram(app)?.pid ?? null;

// The tests' notification server (a Python stand-in shared with the native
// tests) on the program's session bus; it records every notification.
export async function watchNotifications(road) {
  const env = programEnv(road.app);
  if (!env?.DBUS_SESSION_BUS_ADDRESS) throw new Error('the program and its D-Bus session were not found');
  const standin = join(repoRoot, 'tests/host_services/fixtures/notification_standin.py');
  const logFile = join(road.work, 'notifications.jsonl');
  const server = spawn('/usr/bin/python3', [standin, logFile], { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: env.DBUS_SESSION_BUS_ADDRESS }, stdio: 'ignore' });
  // The file appears once the server owns its name; a loaded machine is slow to start Python.
  const end = Date.now() + 60_000;
  while (!existsSync(logFile)) {
    if (Date.now() > end || server.exitCode !== null) throw new Error('the notification server did not take its name');
    await sleep(50);
  }
  return {
    titles: () => readFileSync(logFile, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l).summary),
    stop: () => { try { server.kill('SIGTERM'); } catch { /* already gone */ } },
  };
}

export const toastTitles = (app, tone) =>
  app.execute(`return [...document.querySelectorAll('.toast-card--${tone} .toast-card__title')].map((e) => e.textContent)`);

// REST on behalf of the paired device, as the order desk would send it.
export async function dispatchOrder(road, token, orderId) {
  const answer = await road.dev.api('POST', `/shop/orders/${orderId}/dispatch`, { token });
  if (answer.status !== 200) throw new Error(`dispatch answered ${answer.status}`);
}
