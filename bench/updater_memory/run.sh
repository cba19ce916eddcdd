#!/usr/bin/env bash
# Host memory during very large installer downloads (see run.mjs). Needs a
# program built with --dev (its update endpoint is the stand-in on port 4000):
# KALVO_BUILD_DIR names the build folder (default "build").
set -euo pipefail
cd "$(dirname "$0")/../.."
flock /tmp/kalvo-e2e.lock node --no-warnings bench/updater_memory/run.mjs
