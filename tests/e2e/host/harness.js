// End-to-end harness for the desktop program: starts the real build/Kalvo
// on a virtual X display of its own (Xvfb), inside its own D-Bus session,
// with HOME, TMPDIR and the XDG folders in a fresh temporary folder, and
// drives it through WebKitWebDriver (the W3C WebDriver HTTP protocol, spoken
// with node's fetch). Nothing is shared with another run: spec files run
// side by side, each with its own stand-in on a port of its own.
//
//   import { startHost } from './harness.js';
//   import { startBackend } from '../browser/harness.js';
//   const dev = await startBackend();                     // the stand-in, on a free port; dev.url
//   const app = await startHost({ backend: dev, env: { PRINT_WORKER_PATH: '/x' } });
//   app.backend                                            // the stand-in's address the program was given
//   await app.execute('return document.title');          // sync script, returns its value
//   await app.executeAsync('arguments[0](42)');            // async script: call the last argument
//   await app.invoke('os_label', {});                      // -> { ok: true, value } | { ok: false, error }
//   await app.invoke('write_temp_file', { fileName: 'a.pdf', bytes: app.bytes([1, 2]) });
//   await app.waitFor('return !!document.querySelector("#root *")');
//   const png = await app.screenshot();                    // Buffer of a PNG
//   await app.alertText(); await app.acceptAlert();        // the page's open yes/no or alert dialog
//   await app.inFrame('iframe.x', 'return location.href'); // a sync script inside a frame of the page
//   await app.actions([{ type: 'pointer', id: 'mouse', actions: [...] }]);  // W3C input actions
//   await app.setWindowSize(1024, 640);                    // the window's outer size, unmaximised
//   app.home, app.dataDir                                  // the temporary HOME, the app's data folder
//   await app.stop();                                      // ends the session, the program and the temp folder
//   await app.stop({ signal: 'SIGTERM' });                 // the program ended by the system instead
//
// Options: backend (the back-end stand-in the development build talks to: its
// client from startBackend(), or an address "http://127.0.0.1:<port>"; any
// loopback server may play it, since the HTTP scope admits its port; without
// one, a port where nothing listens), env (extra environment of the
// program), keepHome (leave the temp folder), home (reuse a folder from an
// earlier run: storage persists), program (default
// <repo>/$KALVO_BUILD_DIR/Kalvo, KALVO_BUILD_DIR defaults to "build"),
// timeoutMs (start-up limit, default 180 s: a loaded machine takes minutes
// to start Xvfb, the driver, the program and its web process), origin (the page's origin to
// wait for; a development build shows http://localhost:1420), screen (the
// virtual display, default "1600x1000x24").
// Run specs with `node --test tests/e2e/host/` (in parallel, one process per file).
import { spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, mkdirSync, rmSync, existsSync, readdirSync, readFileSync, readlinkSync, watch, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const programPath = () => join(repoRoot, process.env.KALVO_BUILD_DIR || 'build', 'Kalvo');
export const appOrigin = 'kalvo://localhost';
export const appTitle = 'كالفو — المكتبة';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const standInVariable = 'KALVO_DEV_BACKEND_URL';
const xSession = join(repoRoot, 'tests/e2e/host/x_session.sh');

export function freePort() {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.once('error', rej);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
  });
}

async function wd(base, method, path, body, signal) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal,
  });
  const text = await response.text();
  let json;
  try { json = JSON.parse(text); } catch { json = { value: text }; }
  if (!response.ok) {
    const v = json && json.value;
    throw new Error(`WebDriver ${method} ${path}: ${response.status} ${v && (v.message || v.error) || text}`);
  }
  return json.value;
}

// The program's processes in the process group `pgid`: the host ("Kalvo")
// and the web and network processes WebKit started for it (WebKitWebDriver
// and the display are not the program's). The network process writes the
// page's storage when the host has ended, so it outlives the host a moment.
function programProcesses(pgid) {
  return livingProgramProcesses((p) => p.pgid === pgid);
}

// Every living process of the program's kinds that `accept` takes, read from
// /proc: { pid, name, pgid, environ() }.
function livingProgramProcesses(accept) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const program = name === 'Kalvo' || (name.startsWith('WebKit') && name !== 'WebKitWebDriver');
      if (fields[0] === 'Z' || !program) continue;
      const pid = Number(entry);
      const environ = () => readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
      if (accept({ pid, name, pgid: Number(fields[2]), environ })) found.push({ pid, name });
    } catch { /* gone, or not ours */ }
  }
  return found;
}

const hostProcesses = (pgid) => programProcesses(pgid).filter((p) => p.name === 'Kalvo');

export async function startHost(options = {}) {
  const program = options.program || programPath();
  if (!existsSync(program)) throw new Error(`the program is not built: ${program}`);
  const home = options.home || mkdtempSync(join(tmpdir(), 'kalvo-e2e-'));
  const xdg = {
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_STATE_HOME: join(home, '.local/state'),
    XDG_RUNTIME_DIR: join(home, 'runtime'),
  };
  // The program's temporary files (the simulated worker's default folder
  // among them) stay in this run's folder too.
  const tmp = join(home, 'tmp');
  for (const dir of [...Object.values(xdg), tmp]) mkdirSync(dir, { recursive: true, mode: 0o700 });
  const given = options.backend;
  const backend = typeof given === 'string' ? given.replace(/\/+$/, '')
    : given?.url ? given.url : `http://127.0.0.1:${await freePort()}`;
  const env = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    HOME: home,
    TMPDIR: tmp,
    ...xdg,
    KALVO_WEBDRIVER: '1',
    [standInVariable]: backend,
    // Addresses handed to the system opener must not start real programs here.
    BROWSER: 'true',
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    ...(options.env || {}),
  };
  const screen = options.screen || '1600x1000x24';
  const deadline = Date.now() + (options.timeoutMs || 180_000);
  // What the harness says of a dropped launch stays at the head of the next one's log.
  let child, exited, base, log = '', session, carried = '';
  const stopProcessTree = async () => {
    try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
    await Promise.race([exited, sleep(3000)]);
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
  };
  // Starts WebKitWebDriver (and through it, later, the program).
  const startDriver = async () => {
    // WebKitWebDriver takes the port it is given; another program may take a
    // free one first, and then the driver ends at once: start again on another.
    for (let attempt = 1; ; attempt++) {
      const port = await freePort();
      base = `http://127.0.0.1:${port}`;
      child = spawn('dbus-run-session', ['--', 'sh', xSession, screen,
        'WebKitWebDriver', `--port=${port}`, '--host=127.0.0.1'], { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
      const own = child;
      log = carried;
      own.stdout.on('data', (d) => { log += d; });
      own.stderr.on('data', (d) => { log += d; });
      exited = new Promise((r) => own.once('exit', r));
      let ready = false;
      while (!ready && own.exitCode === null && Date.now() <= deadline) {
        try {
          const status = await wd(base, 'GET', '/status');
          // Answered by this run's driver only if it still runs.
          ready = status && status.ready !== false && own.exitCode === null;
        } catch { /* not listening yet */ }
        if (!ready) await sleep(100);
      }
      if (ready) break;
      const early = own.exitCode !== null;
      await stopProcessTree();
      if (!early || attempt >= 3 || Date.now() > deadline) {
        if (!options.keepHome && !options.home) rmSync(home, { recursive: true, force: true });
        throw new Error(`WebKitWebDriver did not start\n${log}`);
      }
    }
  };
  const s = (method, path, body) => wd(base, method, `/session/${session}${path}`, body);
  const app = {
    home,
    backend,
    dataDir: join(xdg.XDG_DATA_HOME, 'om.velmora.morvane'),
    log: () => log,
    // The program's own processes (host, web and network process) now.
    processes: () => programProcesses(child.pid),
    execute: (script, args = []) => s('POST', '/execute/sync', { script, args }),
    executeAsync: (script, args = []) => s('POST', '/execute/async', { script, args }),
    title: () => s('GET', '/title'),
    url: () => s('GET', '/url'),
    screenshot: async () => Buffer.from(await s('GET', '/screenshot'), 'base64'),
    setWindowSize: (width, height) => s('POST', '/window/rect', { width, height }),
    alertText: () => s('GET', '/alert/text'),
    acceptAlert: () => s('POST', '/alert/accept', {}),
    dismissAlert: () => s('POST', '/alert/dismiss', {}),
    // Runs `script` inside the first frame matching `selector`, then returns to the top frame.
    async inFrame(selector, script, args = []) {
      const frame = await s('POST', '/element', { using: 'css selector', value: selector });
      await s('POST', '/frame', { id: frame });
      try {
        return await s('POST', '/execute/sync', { script, args });
      } finally {
        await s('POST', '/frame', { id: null });
      }
    },
    // W3C input actions (real pointer and key input), e.g. a drag in viewport pixels.
    actions: (actions) => s('POST', '/actions', { actions }),
    // Bytes for invoke(): sent to the page as a marked array, turned into a Uint8Array there.
    bytes: (list) => ({ __uint8: Array.from(list) }),
    async invoke(cmd, args, invokeOptions) {
      return app.executeAsync(`
        const done = arguments[arguments.length - 1];
        const revive = (v) => v && typeof v === 'object'
          ? (Array.isArray(v.__uint8) ? new Uint8Array(v.__uint8)
             : Array.isArray(v) ? v.map(revive)
             : Object.fromEntries(Object.entries(v).map(([k, x]) => [k, revive(x)])))
          : v;
        const [cmd, args, opts] = arguments;
        if (!window.__KALVO__) { done({ ok: false, error: 'no bridge' }); return; }
        window.__KALVO__.invoke(cmd, revive(args), opts === null ? undefined : opts)
          .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));
      `, [cmd, args === undefined ? null : args, invokeOptions === undefined ? null : invokeOptions]);
    },
    // A toast lives a few seconds, and on a loaded machine one look at the
    // page can take longer: from this call on, every toast card the page
    // shows is kept in the page (tone, title, detail, whole text), so a wait
    // still finds one that came and went between two looks. A new page load
    // forgets them; call it again after one.
    async watchToasts() {
      await app.execute(`if (window.__toastsSeen) return;
        window.__toastsSeen = [];
        const text = (card, part) => card.querySelector(part)?.textContent ?? '';
        const keep = () => {
          for (const card of document.querySelectorAll('.toast-card')) {
            const tone = [...card.classList].find((c) => c.startsWith('toast-card--'))?.slice('toast-card--'.length) ?? '';
            const seen = { tone, title: text(card, '.toast-card__title'), detail: text(card, '.toast-card__detail'), text: card.textContent };
            if (!window.__toastsSeen.some((t) => t.tone === seen.tone && t.text === seen.text)) window.__toastsSeen.push(seen);
          }
        };
        keep();
        new MutationObserver(keep).observe(document.documentElement, { childList: true, subtree: true, characterData: true });`);
    },
    // The toasts of `tone` shown now or, after watchToasts(), since then:
    // their `part` ('title', 'detail' or 'text').
    async toastsShown(tone, part = 'title') {
      return app.execute(`const [tone, part] = arguments;
        const shown = [...document.querySelectorAll('.toast-card--' + tone)].map((card) =>
          part === 'text' ? card.textContent : card.querySelector('.toast-card__' + part)?.textContent ?? '');
        const seen = (window.__toastsSeen || []).filter((t) => t.tone === tone).map((t) => t[part]);
        return [...new Set([...shown, ...seen])];`, [tone, part]);
    },
    // Waits for a toast of `tone` whose `part` is `text` (or holds it, with
    // { includes: true }).
    async waitForToast(tone, part, text, { includes = false, timeoutMs = 60_000 } = {}) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        let shown = [];
        try { shown = await app.toastsShown(tone, part); } catch { /* page between loads */ }
        if (shown.some((t) => (includes ? t.includes(text) : t === text))) return;
        if (Date.now() > end) throw new Error(`timed out waiting for a ${tone} toast with ${part} ${JSON.stringify(text)}; shown: ${JSON.stringify(shown)}`);
        await sleep(100);
      }
    },
    async waitFor(script, timeoutMs = 60_000) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        try { if (await app.execute(script)) return; } catch { /* page between loads */ }
        if (Date.now() > end) throw new Error(`timed out waiting for: ${script}`);
        await sleep(100);
      }
    },
    // Ends the program as the operator closes its window (the WebDriver
    // session's end closes it), or with `signal` ('SIGTERM') as the system
    // ends it; then waits for the program's processes to end by themselves
    // before the rest of the run is ended.
    async stop({ signal } = {}) {
      const waitUntilGone = async (processes, ms) => {
        const end = Date.now() + ms;
        while (processes().length && Date.now() < end) await sleep(100);
        return processes().length === 0;
      };
      const signalHost = (name) => {
        log += `harness: ${name} to the program\n`;
        for (const { pid } of hostProcesses(child.pid)) try { process.kill(pid, name); } catch { /* gone */ }
      };
      if (signal) signalHost(signal);
      else {
        try { await wd(base, 'DELETE', `/session/${session}`); } catch (err) { log += `harness: ending the session: ${err.message}\n`; }
      }
      // Bounded generously: a loaded machine takes a while to close the page.
      if (!(await waitUntilGone(() => hostProcesses(child.pid), 20000))) {
        log += 'harness: the program did not end by itself\n';
        signalHost('SIGTERM');
        await waitUntilGone(() => hostProcesses(child.pid), 20000);
      }
      await waitUntilGone(() => programProcesses(child.pid), 20000);
      await stopProcessTree();
      if (!options.keepHome && !options.home) rmSync(home, { recursive: true, force: true });
    },
  };
  // WebKitWebDriver gives the program an inspector port it found free; a
  // driver beside it may find the same one. Then one program cannot open it
  // (and this run's driver may have reached the other's program), or it is
  // reached by two drivers: that launch is dropped, never ended through its
  // session (which may belong to another test's program), and made again.
  const PORT_SHARED = /Failed to start remote inspector server|already has an active automation session/;
  const portShared = () => PORT_SHARED.test(log);
  const pageLoaded = `return document.readyState === 'complete' && location.href.startsWith(${JSON.stringify((options.origin || appOrigin) + '/')})`;
  // The stand-in's address, which is this test's own, tells whose page the session reached.
  const othersPage = async () => {
    const seen = await app.execute('return window.__KALVO_DEV_BACKEND__ ?? null');
    return seen !== null && seen !== backend;
  };
  for (let launch = 1; ; launch++) {
    await startDriver();
    let failure = null;
    // A program that could not open its inspector port is never reached: its
    // driver waits on. The start is given up once the log says so.
    const unreachable = new AbortController();
    const watch = setInterval(() => { if (portShared()) unreachable.abort(); }, 100);
    try {
      const created = await wd(base, 'POST', '/session', {
        // Scripts may run for two minutes (the driver's default is 30 s): a loaded
        // machine is that slow to answer an asynchronous call.
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: [] }, timeouts: { script: 120_000 } } },
      }, AbortSignal.any([unreachable.signal, AbortSignal.timeout(Math.max(5000, deadline - Date.now()))]));
      session = created.sessionId;
    } catch (err) {
      failure = err;
    } finally {
      clearInterval(watch);
    }
    const end = Math.max(Date.now() + 5000, deadline);
    let foreign = false;
    while (!failure && !portShared()) {
      try {
        if (await app.execute(pageLoaded)) {
          foreign = await othersPage();
          break;
        }
      } catch { /* page between loads */ }
      if (Date.now() > end) failure = new Error(`timed out waiting for: ${pageLoaded}`);
      else await sleep(100);
    }
    if (!failure && !foreign && !portShared()) return app;
    const shared = foreign || portShared();
    if (shared && launch < 3 && Date.now() < deadline) {
      carried = `${foreign ? "harness: the session reached another test's program\n" : ''}harness: the inspector port was shared with another program; starting again\n`;
      await stopProcessTree();
      session = undefined;
      continue;
    }
    failure ??= new Error('the program shared its inspector port with another program');
    if (session && !shared) await app.stop();
    else {
      await stopProcessTree();
      if (!options.keepHome && !options.home) rmSync(home, { recursive: true, force: true });
    }
    throw new Error(`${failure.message}\n${log}`);
  }
}

// ---- Ending the program as a crash or a power cut does ----
//
//   import { crashProgram, fileAppears } from './harness.js';
//   await fileAppears(dir, (name) => name.endsWith('kalvo_7.pdf'));  // resolves as the file shows
//   await crashProgram(app);             // the program with its web and network processes, SIGKILL
//   await crashProgram(app, { afterMs: 150 });
//
// The processes are found by the HOME of the run (every process WebKit starts
// for the program inherits it) and by name, as programProcesses names them:
// the host and its web and network processes, not the driver, the display or
// the D-Bus session around them. All are stopped at once (SIGSTOP) before any
// is killed, so that none of them writes anything once the first is gone, as
// when the power goes; the print worker, a program of its own, is left to
// finish. Afterwards app.stop() ends the rest of the session as usual.

function processesOfRun(home) {
  return livingProgramProcesses((p) => p.environ().includes(`HOME=${home}`));
}

export async function crashProgram(app, { afterMs = 0 } = {}) {
  if (afterMs > 0) await sleep(afterMs);
  const signalAll = (processes, signal) => {
    for (const { pid } of processes) try { process.kill(pid, signal); } catch { /* gone */ }
  };
  const victims = processesOfRun(app.home);
  if (!victims.some((p) => p.name === 'Kalvo')) throw new Error('the program is not running');
  signalAll(victims, 'SIGSTOP');
  // a web process started in the meantime goes too
  const all = [...victims, ...processesOfRun(app.home).filter((p) => !victims.some((v) => v.pid === p.pid))];
  signalAll(all, 'SIGSTOP');
  signalAll(all, 'SIGKILL');
  const end = Date.now() + 20000;
  while (processesOfRun(app.home).length) {
    if (Date.now() > end) throw new Error('the program outlived SIGKILL');
    await sleep(20);
  }
  return all.map((p) => p.name);
}

// Resolves as soon as a file whose name `accept` takes is in `dir` (the
// folder is watched, so the moment is not a polling period late).
export function fileAppears(dir, accept, timeoutMs = 60000) {
  mkdirSync(dir, { recursive: true });
  return new Promise((res, rej) => {
    let watcher;
    const done = (fn, value) => { clearTimeout(timer); clearInterval(poll); watcher?.close(); fn(value); };
    const look = () => {
      const name = readdirSync(dir).find(accept);
      if (name) done(res, join(dir, name));
    };
    const timer = setTimeout(() => done(rej, new Error(`no file appeared in ${dir}`)), timeoutMs);
    // the watch for the moment, a slow look as a safety net
    const poll = setInterval(look, 200);
    try { watcher = watch(dir, look); } catch { /* the look alone */ }
    look();
  });
}

// ---- Shifting the program's clock ----
//
//   import { shiftedClock } from './harness.js';
//   const clock = shiftedClock(dir);                   // starts at the true time
//   startHost({ program: clock.wrap(programPath()) }) // or as KALVO_PROGRAM of a wrapper
//   clock.set(-30);                                    // 30 days back, also while it runs
//   await clock.settled();                             // the program has taken the new time
//
// Debian's libfaketime, preloaded into the program alone (its web and network
// processes inherit it): the wall clock moves, the monotonic clock that timers
// run on does not, as when a flat battery or a time server moves a computer's
// clock. The offset is read from a file, afresh every second.

export const fakeTimeLibrary = () => ['/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1', '/usr/lib/faketime/libfaketimeMT.so.1']
  .find((path) => existsSync(path)) ?? null;

export function shiftedClock(dir) {
  const library = fakeTimeLibrary();
  if (!library) throw new Error('libfaketime is not installed (scripts/setup.sh installs it)');
  mkdirSync(dir, { recursive: true });
  const control = join(dir, 'faketime.rc');
  let setAt = 0;
  const clock = {
    days: 0,
    set(days) {
      clock.days = days;
      writeFileSync(control, `${days >= 0 ? '+' : ''}${days}d\n`);
      setAt = Date.now();
    },
    // libfaketime reads the file again once its one-second cache has run out
    settled: () => sleep(Math.max(0, setAt + 2500 - Date.now())),
    wrap(program) {
      const wrapper = join(dir, 'with-shifted-clock');
      writeFileSync(wrapper, `#!/bin/sh
export LD_PRELOAD="${library}"
export FAKETIME_TIMESTAMP_FILE="${control}"
export FAKETIME_CACHE_DURATION=1
export FAKETIME_DONT_FAKE_MONOTONIC=1
exec "${program}" "$@"
`);
      chmodSync(wrapper, 0o755);
      return wrapper;
    },
  };
  clock.set(0);
  return clock;
}

// --- A second start of the program beside a running one ---
// Starts the program again as a second double-click would: the same
// executable and environment (user, display, D-Bus session) as `app`'s
// running copy, outside the WebDriver session. Resolves when it ends, or
// kills it at `timeoutMs`: { code, signal, output, ms, killed }.
//
//   const second = await startSecondCopy(app);
//   assert.equal(second.code, 0);
export async function startSecondCopy(app, { timeoutMs = 30000 } = {}) {
  const first = runningCopy(app);
  if (!first) throw new Error('the program of this run is not running');
  const started = Date.now();
  const child = spawn(first.exe, [], { env: first.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  let killed = false;
  const timer = setTimeout(() => { killed = true; child.kill('SIGKILL'); }, timeoutMs);
  const [code, signal] = await new Promise((r) => child.once('exit', (c, s) => r([c, s])));
  clearTimeout(timer);
  return { code, signal, output, ms: Date.now() - started, killed };
}

// The running program of `app` (its executable and environment), found by
// the run's own HOME among this user's processes; null when it is not running.
export function runningCopy(app) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const exe = readlinkSync(`/proc/${entry}/exe`);
      if (!exe.endsWith('/Kalvo')) continue;
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z')) continue;
      const env = Object.fromEntries(readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').filter(Boolean)
        .map((kv) => [kv.slice(0, kv.indexOf('=')), kv.slice(kv.indexOf('=') + 1)]));
      if (env.HOME === app.home) return { pid: Number(entry), exe, env };
    } catch { /* gone or not ours */ }
  }
  return null;
}
