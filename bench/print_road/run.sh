#!/usr/bin/env bash
# Print-road benchmark of the real program next to its floor (see run.mjs).
# Needs a built program: KALVO_BUILD_DIR names the build folder (default "build").
#   bash bench/print_road/run.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash bench/http_download/build_minimal.sh "$out/minimal-scheme"
BENCH_MINIMAL="$out/minimal-scheme" node --no-warnings bench/print_road/run.mjs "$@"
