#!/bin/sh
# Prints the median wall time of one list_printers exchange with the
# simulated worker next to a bare spawn-and-read of it, and their ratio.
# Usage: bench/print_worker/run.sh [build folder] [rounds]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-60}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cmake --build "$build" --target kalvo_core print_worker_sim >"$out/build.log" 2>&1 || { cat "$out/build.log"; exit 1; }
c++ -std=c++20 -O2 -I"$root/src" "$root/bench/print_worker/bench.cpp" \
    "$build/src/lib/libkalvo_core.a" -pthread -o "$out/bench"
# Keep the simulated worker's own files out of the way.
printf '{"requestLog":"%s/requests.log"}' "$out" > "$out/scenario.json"
PRINT_WORKER_SIM_SCENARIO="$out/scenario.json" "$out/bench" "$build/binaries/print-worker.exe" "$rounds"
