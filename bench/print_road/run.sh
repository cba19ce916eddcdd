#!/usr/bin/env bash
# Print-road benchmark of the real program next to its floor (see run.mjs).
# Needs a built program: KALVO_BUILD_DIR names the build folder (default "build").
#   bash bench/print_road/run.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash bench/http_download/build_minimal.sh "$out/minimal-scheme"
# The stand-in takes port 4000, like the end-to-end tests.
BENCH_MINIMAL="$out/minimal-scheme" flock /tmp/kalvo-e2e.lock node --no-warnings bench/print_road/run.mjs "$@"
