// Print-road timing in the real program: from "print.dispatch" sent to
// "print.completed" received, for a 1 MiB and a 20 MiB document, and the same
// steps (list_printers, download through the host's HTTP service, store with
// write_temp_file, print with print_document) timed one by one in the page.
// The floor beside it is the minimal WebKitGTK program
// (../http_download/minimal_scheme.cpp), run before and after: the same bytes
// streamed from a custom scheme to its page and posted back, with nothing
// else. Ends with each road's ratio to its target (20 MiB: 350 ms, 1 MiB:
// 100 ms) and to that floor.
//
//   bash bench/print_road/run.sh [runs]      (KALVO_BUILD_DIR=build)
import { runMinimal } from '../http_download/minimal.js';
import { pairThroughScreen, startRoad } from '../../tests/e2e/host/print_road_support.js';

const runs = Number(process.argv[2] ?? 3);
const SIZES = [1 << 20, 20 << 20];
const TARGET_MS = { [1 << 20]: 100, [20 << 20]: 350 };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (a, b) => Date.parse(b) - Date.parse(a);

// The page side of one download, store and print, each step timed on its own.
const STEPS = `
  const [url, fileName, done] = arguments;
  const call = (cmd, args) => window.__KALVO__.invoke(cmd, args);
  (async () => {
    const tl = performance.now();
    await call('list_printers', {});
    const t0 = performance.now();
    const rid = await call('plugin:http|fetch', { method: 'GET', url, headers: [], body: null });
    const head = await call('plugin:http|fetch_send', { rid });
    // The whole body as one streamed response, as the page's binding reads it.
    const answer = await call('plugin:http|fetch_read_body', { rid, encoding: 'stream' });
    const body = new Uint8Array(await (await fetch(answer.stream)).arrayBuffer());
    const size = body.length;
    const t1 = performance.now();
    const filePath = await call('write_temp_file', { fileName, bytes: body });
    const t2 = performance.now();
    await call('print_document', { filePath, printerId: 'sim-laser', copies: 1, sides: 'single' });
    const t3 = performance.now();
    done({ status: head.status, size, list: t0 - tl, download: t1 - t0, store: t2 - t1, print: t3 - t2 });
  })().catch((e) => done({ error: String(e) }));`;

// The floor: per size, the minimal program's download and upload, each a
// median over its rounds of both runs.
const minimal = process.env.BENCH_MINIMAL;
const floorRuns = Object.fromEntries(SIZES.map((size) => [size, []]));
const runFloor = async () => {
  if (!minimal) return;
  for (const size of SIZES) floorRuns[size].push(await runMinimal(minimal, { rounds: Math.max(runs, 3), size }));
};
await runFloor();

const roads = [];
const road = await startRoad();
try {
  const { dev, app } = road;
  await pairThroughScreen(road);
  const token = (await dev.requests((e) => !!e.headers['x-device-token'])).at(-1).headers['x-device-token'];
  console.log(`print road, ${runs} run(s) per size, median in ms`);
  console.log('size      dispatch->completed   list   download   store   print');
  for (const size of SIZES) {
    await dev.setDocument({ size });
    const road_ms = [];
    const steps = { list: [], download: [], store: [], print: [] };
    for (let i = 0; i < runs; i++) {
      const since = (await dev.journal()).seq;
      const { order } = await dev.injectOrder({ customer_name: `bench ${i}` });
      const answer = await dev.api('POST', `/shop/orders/${order.id}/dispatch`, { token });
      if (answer.status !== 200) throw new Error(`dispatch answered ${answer.status}`);
      const sent = await dev.waitFor('sent', (e) => e.type === 'print.dispatch' && e.payload.order_id === order.id, { since, timeoutMs: 30000 });
      const done = await dev.waitFor('received', (e) => e.type.startsWith('print.') && e.payload.print_job_id === sent.payload.print_job_id,
        { since, timeoutMs: 120000 });
      if (done.type !== 'print.completed') throw new Error(`job failed: ${done.payload.reason_message}`);
      road_ms.push(ms(sent.at, done.at));

      const step = await app.executeAsync(STEPS, [sent.payload.document_url, `bench_${size}_${i}.pdf`]);
      if (step.error || step.size !== size) throw new Error(`step run: ${step.error ?? `${step.size} bytes`}`);
      for (const k of Object.keys(steps)) steps[k].push(step[k]);
    }
    const f = (x) => x.toFixed(0).padStart(7);
    console.log(`${String(size >> 20).padStart(2)} MiB    ${f(median(road_ms))}           ${f(median(steps.list))}  ${f(median(steps.download))}  ${f(median(steps.store))} ${f(median(steps.print))}`);
    roads.push({ size, ms: median(road_ms), all: road_ms });
  }
} finally {
  await road.close();
}
await runFloor();

const floors = {};
for (const size of SIZES) {
  if (!floorRuns[size].length) continue;
  // The first round of each run pays for the program's start; it counts like the others.
  const download = median(floorRuns[size].flatMap((r) => r.stream));
  const upload = median(floorRuns[size].flatMap((r) => r.upload));
  floors[size] = download + upload;
  console.log(`${String(size >> 20).padStart(2)} MiB floor, minimal program (${floorRuns[size].length} runs): ` +
    `download ${download.toFixed(0)} ms + upload ${upload.toFixed(0)} ms = ${floors[size].toFixed(0)} ms`);
}
if (!minimal) console.log('no floor (BENCH_MINIMAL names the minimal scheme program)');
for (const { size, ms, all } of roads) {
  const target = TARGET_MS[size];
  const floor = floors[size] ? `; ratio to the floor ${(ms / floors[size]).toFixed(2)}` : '';
  console.log(`${size >> 20} MiB print road (print.dispatch to print.completed): median ${ms} ms of runs ${all.join(', ')} ms; ` +
    `target ${target} ms, ratio to target ${(ms / target).toFixed(2)}${floor}`);
}
