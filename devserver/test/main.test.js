import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const MAIN = fileURLToPath(new URL('../main.js', import.meta.url));

test('the entry listens on loopback and, when asked, logs one line per request without secrets', { timeout: 120_000 }, async () => {
  const child = spawn(process.execPath, [MAIN], { env: { ...process.env, PORT: '0', DEVSERVER_LOG: '1' }, stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.setEncoding('utf8');
  const url = await new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (found) resolve(found[1]);
    });
    child.once('exit', (code) => reject(new Error(`exited with ${code}: ${out}`)));
  });
  try {
    await fetch(`${url}/api/v1/health`);
    await fetch(`${url}/api/v1/shop/me?x=secret-query`, { headers: { 'X-Device-Token': 'secret-token' } });
    await fetch(`${url}/api/v1/devices/pair/start`, { method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ store_slug: 'al-noor', device_password: 'demo1234' }) });
    while (out.split('\n').filter((l) => /\/api\/v1\//.test(l)).length < 3) await once(child.stdout, 'data');
  } finally {
    child.kill('SIGTERM');
    await once(child, 'exit');
  }
  const lines = out.split('\n').filter((l) => /\/api\/v1\//.test(l));
  assert.deepEqual(lines.map((l) => l.split(' ').slice(1, 4).join(' ')),
    ['GET /api/v1/health 200', 'GET /api/v1/shop/me 401', 'POST /api/v1/devices/pair/start 200']);
  assert.ok(!/secret|demo1234|dev_code/.test(out), out);
});
