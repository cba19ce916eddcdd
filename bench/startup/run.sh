#!/usr/bin/env bash
# Start-up benchmark: exec to page load and idle PSS of the whole process
# tree, for build/Kalvo and for a minimal WebKitGTK page loaded the same way
# from a custom scheme. Prints both and the ratios (target: 1.2 or less).
#   bash bench/startup/run.sh        (RUNS=5 IDLE_MS=3000 KALVO_BUILD_DIR=build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KALVO_BUILD_DIR:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# shellcheck disable=SC2046
g++ -O2 -std=c++20 bench/startup/minimal_page.cpp -o "$out/minimal-page" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
export NO_AT_BRIDGE=1
flock /tmp/kalvo-e2e.lock dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash -c '
  node bench/startup/measure.mjs kalvo "$1" && node bench/startup/measure.mjs minimal "$2"' _ "$build/Kalvo" "$out/minimal-page" \
  2>/dev/null | tee "$out/results"
node -e '
const [k, m] = require("fs").readFileSync(process.argv[1], "utf8").split("\n").filter((l) => l.startsWith("{")).map(JSON.parse);
console.log(`load:  Kalvo ${k.loadMs.toFixed(0)} ms, minimal ${m.loadMs.toFixed(0)} ms, ratio ${(k.loadMs / m.loadMs).toFixed(2)}`);
console.log(`PSS:   Kalvo ${k.pssMiB.toFixed(1)} MiB, minimal ${m.pssMiB.toFixed(1)} MiB, ratio ${(k.pssMiB / m.pssMiB).toFixed(2)}`);
' "$out/results"
