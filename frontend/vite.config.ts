/// <reference types="vitest/config" />
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const here = fileURLToPath(new URL('.', import.meta.url));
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
          groups: [{ name: 'lazy', test: /services[\\/]desktop_notify|settings[\\/]leaflet_map|node_modules[\\/](qrcode|dijkstrajs|leaflet)[\\/]/ }],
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
    // Component tests render real trees; on a loaded 2-core machine a mount with
    // its async effects can take longer than vitest's 5 s default.
    testTimeout: 30_000,
  },
}));
