#!/usr/bin/env bash
# HTTP download benchmark of the real program against a minimal WebKitGTK
# custom-scheme program (see bench.js). Needs a built program: KALVO_BUILD_DIR
# names the build folder (default "build"). BENCH_ROUNDS=5
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash bench/http_download/build_minimal.sh "$out/minimal-scheme"
BENCH_MINIMAL="$out/minimal-scheme" node --no-warnings bench/http_download/bench.js
