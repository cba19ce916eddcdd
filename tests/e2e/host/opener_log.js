// A HOME for the program in which the desktop's default programs for web
// addresses, folders and HTML files are one recorder that notes what it was
// asked to open (one line each).
//
//   const opener = openerHome();
//   const app = await startHost({ home: opener.home, env: opener.env });
//   opener.opened()                 // lines so far
//   await opener.waitFor((line) => line.endsWith('.html'))
//   opener.remove()                 // after app.stop()
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repoRoot } from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const HANDLED = ['x-scheme-handler/http', 'x-scheme-handler/https', 'inode/directory', 'text/html'];

export function openerHome() {
  const home = mkdtempSync(join(tmpdir(), 'kalvo-e2e-'));
  const data = join(home, '.local/share');
  const config = join(home, '.config');
  const log = join(home, 'opened.log');
  mkdirSync(join(data, 'applications'), { recursive: true });
  mkdirSync(config, { recursive: true });
  const recorder = join(repoRoot, 'tests/host_services/fixtures/record_opened.sh');
  writeFileSync(join(data, 'applications/kalvo-record.desktop'),
    `[Desktop Entry]\nType=Application\nName=Record\nExec=${recorder} %u\nMimeType=${HANDLED.join(';')};\n`);
  writeFileSync(join(config, 'mimeapps.list'),
    `[Default Applications]\n${HANDLED.map((type) => `${type}=kalvo-record.desktop`).join('\n')}\n`);
  const opened = () => {
    try {
      return readFileSync(log, 'utf8').split('\n').filter(Boolean);
    } catch {
      return [];
    }
  };
  return {
    home,
    env: { KALVO_OPENED: log, XDG_DATA_DIRS: `${data}:/usr/share` },
    opened,
    async waitFor(match, timeoutMs = 20_000) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        const found = opened().find(match);
        if (found) return found;
        if (Date.now() > end) throw new Error(`nothing matching was opened; opened: ${JSON.stringify(opened())}`);
        await sleep(100);
      }
    },
    remove: () => rmSync(home, { recursive: true, force: true }),
  };
}
