// Helpers of the platform-service specs: loopback servers (one of which may
// play the back-end stand-in, the one local address the HTTP scope admits:
// startHost({ backend: server.base })) and page scripts that drive the HTTP
// service through the bridge as the page's own binding does.
import { execFile } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);

/** Deterministic bytes covering every value, `size` long. */
export function patternBytes(size) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i += 1) bytes[i] = (i * 7 + (i >> 8)) & 0xff;
  return bytes;
}

/** FNV-1a over the bytes, as the page computes it too. */
export function fnv(bytes) {
  let h = 0x811c9dc5;
  for (const b of bytes) h = Math.imul(h ^ b, 0x01000193) >>> 0;
  return h;
}

export const pageFnv = `const fnv = (bytes) => { let h = 0x811c9dc5; for (const b of bytes) h = Math.imul(h ^ b, 0x01000193) >>> 0; return h; };`;

/** Starts a server with `routes` (path -> (req, res) handler) on `port` (default: a free one). */
export async function serve(routes, port = 0) {
  const sockets = new Set();
  const server = createServer((req, res) => {
    const path = req.url.split('?')[0];
    const route = routes[path];
    if (route) route(req, res);
    else {
      res.statusCode = 404;
      res.end('missing');
    }
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return {
    port: server.address().port,
    base: `http://127.0.0.1:${server.address().port}`,
    url: (path) => `http://127.0.0.1:${server.address().port}${path}`,
    close: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(resolve);
      }),
  };
}

/**
 * Page script: fetch, send and read the whole body of one request through the
 * HTTP service, from its stream; done({ head, size, hash, text }) or
 * done({ error }). Argument: request object.
 */
export const pageFetchAll = `
  const done = arguments[arguments.length - 1];
  const [request] = arguments;
  ${pageFnv}
  const k = window.__KALVO__;
  (async () => {
    const rid = await k.invoke('plugin:http|fetch', request);
    const head = await k.invoke('plugin:http|fetch_send', { rid });
    const answer = await k.invoke('plugin:http|fetch_read_body', { rid, encoding: 'stream' });
    const all = new Uint8Array(await (await fetch(answer.stream)).arrayBuffer());
    const size = all.length;
    return { head, size, hash: fnv(all), text: size < 4096 ? new TextDecoder().decode(all) : '' };
  })().then(done, (error) => done({ error: String(error) }));
`;

/** DISPLAY and XAUTHORITY of the program started for `home`. */
export function displayOf(home) {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, 'utf8').trim() !== 'Kalvo') continue;
      const env = Object.fromEntries(
        readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean).map((kv) => [kv.slice(0, kv.indexOf('=')), kv.slice(kv.indexOf('=') + 1)]),
      );
      // Every program the harness starts runs on a display: an environment
      // without one is a process caught while it changes image.
      if (env.HOME === home && env.DISPLAY) return { pid: Number(pid), DISPLAY: env.DISPLAY, XAUTHORITY: env.XAUTHORITY || '' };
    } catch {
      // a process that ended meanwhile
    }
  }
  throw new Error('the program is not running');
}


/** The save dialogs shown on `env`'s display now. */
async function dialogsShown(env) {
  try {
    const found = await run('xdotool', ['search', '--onlyvisible', '--name', '^Save As$'], { env, timeout: 10000 });
    return found.stdout.trim().split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits non-zero when no such window is shown
  }
}

/**
 * Waits until the save dialog `window` is gone from `env`'s display. The
 * program answers its call before GTK has destroyed the dialog's window, so a
 * next dialog searched for at once could find this one while it goes.
 */
export async function waitForDialogGone(env, window, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (!(await dialogsShown(env)).includes(window)) return;
    if (Date.now() > deadline) throw new Error(`the save dialog ${window} is still shown`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The one save-dialog driver, shared with the native save-dialog test.
const dialogDriver = fileURLToPath(new URL('../../support/answer_save_dialog.sh', import.meta.url));

/**
 * Waits for the program's save dialog on `display` and answers it: types
 * `path` and Return, or (path null) presses Escape, or (path undefined)
 * accepts the proposed name; returns once the dialog's window is gone
 * (tests/support/answer_save_dialog.sh, which also handles a window that
 * goes while its last key is sent).
 */
export async function answerSaveDialog(display, path, timeoutMs = 60000) {
  const env = { ...process.env, DISPLAY: display.DISPLAY, XAUTHORITY: display.XAUTHORITY,
    KALVO_DIALOG_TIMEOUT: String(Math.ceil(timeoutMs / 1000)) };
  const args = path === null ? ['cancel'] : path === undefined ? ['accept'] : ['type', path];
  try {
    await run('sh', [dialogDriver, ...args], { env, timeout: timeoutMs + 30000 });
  } catch (error) {
    throw new Error(`the save dialog was not answered: ${error.stderr || error.message}`);
  }
}
