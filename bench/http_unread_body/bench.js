// Host memory while the page holds a response whose 1 GiB body it never
// reads: the program's resident size (VmRSS of the Kalvo process) before the
// request, its peak while the body is offered, and how much of the body the
// server got rid of. BENCH_SECONDS (default 10) is how long it is watched;
// BENCH_PROGRAM names another build of the program (an absolute path) to
// compare with.
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { startHost, programPath } from '../../tests/e2e/host/harness.js';
import { serve } from '../../tests/e2e/host/services_support.js';

const SIZE = 1024 * 1024 * 1024;
const PIECE = Buffer.alloc(1024 * 1024, 0x61);
const SECONDS = Number(process.env.BENCH_SECONDS || 10);
const program = process.env.BENCH_PROGRAM || programPath();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const mib = (bytes) => (bytes / 1048576).toFixed(0);

let sent = 0;
const server = await serve(
  {
    '/huge.bin': (req, res) => {
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': String(SIZE) });
      let left = SIZE / PIECE.length;
      const pump = () => {
        while (left > 0) {
          left -= 1;
          sent += PIECE.length;
          if (!res.write(PIECE)) return void res.once('drain', pump);
        }
        res.end();
      };
      res.on('close', () => { left = 0; });
      pump();
    },
  },
);

// The Kalvo process started for this run: the program, under this run's home.
function programPid(home) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== program) continue;
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) return Number(entry);
    } catch { /* gone, or not ours */ }
  }
  return null;
}

const rss = (pid) => Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;

const app = await startHost({ program, backend: server.base });
try {
  await app.waitFor('return !!document.querySelector("#root *")', 60000);
  const pid = programPid(app.home);
  if (!pid) throw new Error('the program process was not found');
  await sleep(2000);
  const before = rss(pid);
  // The page takes the head and leaves the body alone, as a status check does.
  await app.execute(`
    const k = window.__KALVO__;
    window.__unread = null;
    (async () => {
      const rid = await k.invoke('plugin:http|fetch', { url: arguments[0] });
      const head = await k.invoke('plugin:http|fetch_send', { rid });
      window.__unread = { rid, status: head.status };
    })().catch((e) => { window.__unread = { error: String(e) }; });
  `, [`${server.base}/huge.bin`]);
  await app.waitFor('return window.__unread !== null', 30000);
  const head = await app.execute('return window.__unread');
  if (head.error) throw new Error(head.error);
  let peak = before;
  const end = Date.now() + SECONDS * 1000;
  while (Date.now() < end) {
    peak = Math.max(peak, rss(pid));
    await sleep(100);
  }
  const after = rss(pid);
  console.log(`program ${program}`);
  console.log(`host RSS before ${mib(before)} MiB, peak during ${SECONDS} s of an unread 1 GiB body ${mib(peak)} MiB, at the end ${mib(after)} MiB`);
  console.log(`the server sent ${mib(sent)} MiB of ${mib(SIZE)} MiB`);
  console.log(`growth ${mib(peak - before)} MiB`);
  await app.execute(`window.__KALVO__.invoke('plugin:http|fetch_cancel', { rid: arguments[0] })`, [head.rid]);
} finally {
  await app.stop();
  await server.close();
}
