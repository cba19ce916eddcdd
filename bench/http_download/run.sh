#!/usr/bin/env bash
# HTTP download benchmark of the real program (see bench.js). Needs a built
# program: KALVO_BUILD_DIR names the build folder (default "build").
set -euo pipefail
cd "$(dirname "$0")/../.."
# The benchmark's server takes port 4000, like the end-to-end tests.
exec flock /tmp/kalvo-e2e.lock node --no-warnings bench/http_download/bench.js
