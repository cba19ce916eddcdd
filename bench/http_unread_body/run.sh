#!/usr/bin/env bash
# Host memory while the page leaves a 1 GiB response body unread (see
# bench.js). Needs a built program: KALVO_BUILD_DIR names the build folder
# (default "build"). BENCH_SECONDS=10
set -euo pipefail
cd "$(dirname "$0")/../.."
# The benchmark's server takes a free port, like the end-to-end tests.
node --no-warnings bench/http_unread_body/bench.js
