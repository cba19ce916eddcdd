#!/usr/bin/env bash
# Start-up benchmark: build/Kalvo next to a minimal WebKitGTK page loaded the
# same way from a custom scheme, started in turn ROUNDS times each under one
# Xvfb display. Per program (medians): exec to page load, CPU time of the
# whole process tree in the first IDLE_MS after load, and after that idle
# time the tree's PSS, USS (private memory) and anonymous memory and the web
# process's anonymous memory. The rendering mode each one ran in is stated; the
# ratios to the minimal page come last.
#   bash bench/startup/run.sh        (ROUNDS=10 IDLE_MS=3000 KALVO_BUILD_DIR=build)
# Kalvo's rendering can be forced for a comparison: KALVO_RENDERING=gpu|cpu|no-compositing.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KALVO_BUILD_DIR:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# shellcheck disable=SC2046
g++ -O2 -std=c++20 bench/startup/minimal_page.cpp -o "$out/minimal-page" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
export NO_AT_BRIDGE=1 CLK_TCK
CLK_TCK=$(getconf CLK_TCK)
dbus-run-session -- sh tests/e2e/host/x_session.sh 1600x1000x24 \
  node bench/startup/measure.mjs kalvo="$build/Kalvo" minimal="$out/minimal-page" 2>/dev/null >"$out/results"
node -e '
const [k, m] = require("fs").readFileSync(process.argv[1], "utf8").split("\n").filter((l) => l.startsWith("{")).map(JSON.parse);
const idle = (Number(process.env.IDLE_MS || 3000) / 1000).toFixed(0);
const rows = [
  ["exec to load", "loadMs", "ms", 0],
  [`CPU in first ${idle} s after load`, "cpuS", "s", 2],
  ["USS (private memory)", "ussMiB", "MiB", 1],
  ["PSS", "pssMiB", "MiB", 1],
  ["anonymous memory (all processes)", "anonMiB", "MiB", 1],
  ["web process anonymous", "webAnonMiB", "MiB", 1],
];
console.log(`rounds: ${k.runs} of each, alternating`);
console.log(`rendering: Kalvo ${k.mode}; minimal page ${m.mode}`);
const pad = (s, n) => String(s).padEnd(n);
const cell = (r, key, unit, digits) =>
  pad(`${r[key].toFixed(digits)} ${unit} (${r[key + "Range"].map((v) => v.toFixed(digits)).join("-")})`, 30);
console.log(`${pad("median (range)", 34)}${pad("Kalvo", 30)}minimal page`);
for (const [name, key, unit, digits] of rows) console.log(`${pad(name, 34)}${cell(k, key, unit, digits)}${cell(m, key, unit, digits)}`);
const ratio = (key) => (k[key] / m[key]).toFixed(2);
console.log(`ratios to the minimal page: USS ${ratio("ussMiB")} (target 1.05), CPU ${ratio("cpuS")} (target 1.5), ` +
  `exec to load ${ratio("loadMs")} (target 1.1), PSS ${ratio("pssMiB")}, anonymous ${ratio("anonMiB")}, ` +
  `web anonymous ${ratio("webAnonMiB")}`);
' "$out/results"
