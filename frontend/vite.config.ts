/// <reference types="vitest/config" />
import { appendFileSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const here = fileURLToPath(new URL('.', import.meta.url));

// A test file whose worker did not start in time (vitest allows it a minute)
// ran no test at all. With KALVO_VITEST_NOT_STARTED naming a file, such files
// are written there, one a line, instead of failing the run: the front-end
// suite (tests/suites/20-frontend.sh) runs them again. A test that failed is
// never among them.
function noteWorkerNotStarted(error: { message?: string }): boolean | void {
  const list = process.env.KALVO_VITEST_NOT_STARTED;
  const files = /^\[vitest-pool\]: Failed to start \w+ worker for test files (.+)\.$/.exec(error.message ?? '')?.[1];
  if (!list || !files) return;
  appendFileSync(list, files.split(', ').join('\n') + '\n');
  return false;
}

const version = readFileSync(new URL('../VERSION', import.meta.url), 'utf8').trim();

export default defineConfig(({ mode }) => ({
  root: here,
  base: '/',
  publicDir: 'public',
  define: {
    __APP_VERSION__: JSON.stringify(version),
    // Any mode but 'production' talks to the local back-end stand-in.
    __DEV_BACKEND__: JSON.stringify(mode !== 'production'),
  },
  oxc: {
    jsx: { runtime: 'automatic', importSource: 'preact' },
  },
  resolve: {
    alias: {
      react: 'preact/compat',
      'react-dom': 'preact/compat',
    },
  },
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    // The host embeds exactly one main script, one lazily imported module and one
    // style sheet, all named "index-<hash>" under assets/. What the page loads on
    // first use (the desktop-notification binding, the QR generator, the map with
    // its own style sheet) shares the one lazy module.
    cssCodeSplit: false,
    modulePreload: false,
    rolldownOptions: {
      output: {
        entryFileNames: 'assets/index-[hash].js',
        codeSplitting: {
          includeDependenciesRecursively: false,
          groups: [{ name: 'lazy', test: /services[\\/]notification_binding|settings[\\/]leaflet_map|node_modules[\\/](qrcode|dijkstrajs|leaflet)[\\/]/ }],
        },
        chunkFileNames: 'assets/index-[hash].js',
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith('.css')) ? 'assets/index-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    root: here,
    environment: 'jsdom',
    // Worker threads: each test file still gets a fresh module graph and
    // window, for a quarter less CPU time than a child process per file.
    pool: 'threads',
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['**/node_modules/**', 'e2e/**'],
    // Deadlines for a machine oversubscribed several times over, not a quiet
    // one: component tests render real trees, and a mount with its async
    // effects can take many times vitest's 5 s default there; hooks start the
    // back-end stand-in (importing socket.io first), and ending a worker takes
    // longer than the 10 s default.
    testTimeout: 60_000,
    hookTimeout: 120_000,
    teardownTimeout: 60_000,
    onUnhandledError: noteWorkerNotStarted,
  },
}));
