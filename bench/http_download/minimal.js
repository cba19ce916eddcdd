// Runs the minimal custom-scheme program (minimal_scheme.cpp) under its own
// display and session bus and gives its JSON result: milliseconds per round
// for the streamed download, the download in parts, and the upload.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

export async function runMinimal(program, { rounds, size }) {
  const { stdout } = await run(
    'dbus-run-session',
    ['--', 'xvfb-run', '-a', '-s', '-screen 0 1600x1000x24 -nolisten tcp', program, String(rounds), String(size)],
    { env: { ...process.env, NO_AT_BRIDGE: '1' }, timeout: 600000 },
  );
  const result = JSON.parse(stdout.trim().split('\n').filter((l) => l.startsWith('{')).at(-1));
  if (result.error) throw new Error(`baseline: ${result.error}`);
  return result;
}
