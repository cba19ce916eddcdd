// The measuring half of write_temp_file.sh: best of three runs each.
import { spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import fs from "node:fs";
import path from "node:path";

const [tool, work] = process.argv.slice(2);
const size = 20 * 1024 * 1024;
const document = randomBytes(size);
const docPath = path.join(work, "document.pdf");
fs.writeFileSync(docPath, document);
const line = (bytes, name) => JSON.stringify({ cmd: "write_temp_file", args: { fileName: name, bytes } }) + "\n";
const request = line(Array.from(document), "kalvo_bench.pdf");
const empty = line([], "kalvo_empty.pdf");
const requestPath = path.join(work, "request.jsonl");
const emptyPath = path.join(work, "empty.jsonl");
fs.writeFileSync(requestPath, request);
fs.writeFileSync(emptyPath, empty);
const env = { ...process.env, XDG_DATA_HOME: path.join(work, "data") };

function best(run) {
  let best = Infinity;
  for (let i = 0; i < 3; i++) {
    const start = process.hrtime.bigint();
    run();
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  return best;
}
// The request comes from a file, so that only the tool is measured.
function runTool(inputPath) {
  const input = fs.openSync(inputPath, "r");
  const result = spawnSync(tool, [], { stdio: [input, "pipe", "inherit"], env, maxBuffer: 1 << 20 });
  fs.closeSync(input);
  const answer = result.stdout.toString();
  if (result.status !== 0 || !answer.startsWith('{"ok":')) throw new Error(`tool failed: ${answer}`);
}

const full = best(() => runTool(requestPath));
const base = best(() => runTool(emptyPath));
const copy = best(() => spawnSync("cp", [docPath, path.join(work, "copy.pdf")]));
const written = fs.readFileSync(path.join(work, "data", "om.velmora.morvane", "print-jobs", "kalvo_bench.pdf"));
if (!written.equals(document)) throw new Error("written document differs");

const call = Math.max(full - base, 1e-6);
const mbps = (bytes, seconds) => (bytes / 1e6 / seconds).toFixed(1);
console.log(`document: ${size} bytes; JSON text: ${Buffer.byteLength(request)} bytes`);
console.log(`write_temp_file call (tool start-up excluded): ${call.toFixed(3)} s`);
console.log(`  JSON text decoded:      ${mbps(Buffer.byteLength(request), call)} MB/s (aim: 250 MB/s or better)`);
console.log(`  document bytes written: ${mbps(size, call)} MB/s`);
console.log(`whole tool run: ${full.toFixed(3)} s; start-up and an empty call: ${base.toFixed(3)} s`);
console.log(`copy of the same document (cp): ${copy.toFixed(3)} s (${mbps(size, copy)} MB/s)`);
console.log(`ratio to cp: write_temp_file call ${call.toFixed(3)} s / cp ${copy.toFixed(3)} s = ${(call / copy).toFixed(2)}×; ` +
  `JSON decoding ${mbps(Buffer.byteLength(request), call)} MB/s / aim 250 MB/s = ${(Buffer.byteLength(request) / 1e6 / call / 250).toFixed(2)}×`);
