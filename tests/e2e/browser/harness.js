// Browser end-to-end harness: serves the built page (dist/) from a loopback
// static server, runs the back-end stand-in on a free port of its own, and
// drives Debian's Chromium through playwright-core; the page is told the
// stand-in's address before any of its scripts runs, as the desktop host
// tells it. It builds nothing: run the front-end build first. Spec files run
// side by side: nothing here is shared between them.
//
//   import { startStack } from './harness.js';
//   const stack = await startStack();          // { page, site, dev, stopBackend, startBackend, close }
//   await stack.page.goto(stack.site.url);
//   stack.dev.url                              // the stand-in's address
//   await stack.stopBackend(); await stack.startBackend();   // the same address again
//   await stack.close();
//
//   import { startBackend } from './harness.js';
//   const dev = await startBackend();          // the stand-in alone (free port); dev.url, dev.close()
//
// Every request the page makes to a host other than the loopback is aborted,
// so nothing reaches the internet.
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

export const ROOT = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');
export const DIST = join(ROOT, 'dist');
// The stand-in's port for `bash scripts/run.sh`; tests take a free one.
export const BACKEND_PORT = 4000;
export const CHROMIUM = process.env.KALVO_CHROMIUM || '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.json': 'application/json',
};

/** Serves `root` on 127.0.0.1 (any free port); unknown paths get index.html, as in the host. */
export async function serveDist(root = DIST) {
  if (!existsSync(join(root, 'index.html'))) {
    throw new Error(`no built page in ${root}: run "npm run build -- --mode devbackend" first`);
  }
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = normalize(join(root, path));
    if (!file.startsWith(root) || !existsSync(file) || statSync(file).isDirectory()) file = join(root, 'index.html');
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const url = `http://127.0.0.1:${server.address().port}/`;
  return { url, close: () => new Promise((ok) => server.close(() => ok())) };
}

/** The back-end stand-in's control module, waited for while another part of the team writes it. */
export async function loadControl({ timeoutMs = 60_000 } = {}) {
  const path = join(ROOT, 'devserver', 'controls', 'control.js');
  const until = Date.now() + timeoutMs;
  while (!existsSync(path)) {
    if (Date.now() > until) throw new Error(`${path} is missing`);
    await sleep(1000);
  }
  return import(path);
}

/**
 * Starts the stand-in: on a free port, or on `port` (a restart on the port
 * of an earlier one: retried briefly while that one lets go of it).
 */
export async function startBackend({ port = 0 } = {}) {
  const { startDevServer } = await loadControl();
  let lastError;
  for (let attempt = 0; attempt < 20; attempt++) {
    try {
      return await startDevServer({ port });
    } catch (error) {
      lastError = error;
      if (error?.code !== 'EADDRINUSE') throw error;
      await sleep(250);
    }
  }
  throw lastError;
}

const FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);

/**
 * Chromium with a fresh profile; pages may reach loopback addresses only.
 * `backend`: the stand-in's address, handed to every page before its scripts.
 */
export async function launchBrowser({ backend } = {}) {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'kalvo-e2e-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: FLAGS,
    locale: 'ar-OM',
    timezoneId: 'Asia/Muscat',
    // Chromium takes 15-25 s to start beside the other suites, and several
    // times that on a machine oversubscribed besides: far more than the
    // library's 30 s default leaves room for.
    timeout: 240_000,
  });
  // The same for every wait and action on its pages (30 s by default).
  context.setDefaultTimeout(120_000);
  if (backend) await context.addInitScript((url) => { window.__KALVO_DEV_BACKEND__ = url; }, backend);
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.protocol === 'data:' || url.protocol === 'blob:' || LOOPBACK.has(url.hostname)) return route.continue();
    return route.abort('blockedbyclient');
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    close: async () => {
      await context.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Static site, stand-in and browser together. */
export async function startStack() {
  const site = await serveDist();
  let dev = await startBackend();
  // A restarted stand-in must be found where the page looks for it.
  const port = Number(new URL(dev.url).port);
  const browser = await launchBrowser({ backend: dev.url });
  const errors = [];
  browser.page.on('pageerror', (error) => errors.push(String(error)));
  const stack = {
    site,
    page: browser.page,
    context: browser.context,
    errors,
    get dev() {
      return dev;
    },
    async stopBackend() {
      if (dev) await dev.close();
      dev = null;
    },
    async startBackend() {
      if (!dev) dev = await startBackend({ port });
      return dev;
    },
    async close() {
      await browser.close();
      if (dev) await dev.close().catch(() => {});
      await site.close();
    },
  };
  return stack;
}
