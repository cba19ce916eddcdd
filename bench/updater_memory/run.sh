#!/usr/bin/env bash
# Host memory during very large installer downloads (see run.mjs). Needs a
# program built with --dev (its update endpoint follows the stand-in it is given):
# KALVO_BUILD_DIR names the build folder (default "build").
set -euo pipefail
cd "$(dirname "$0")/../.."
node --no-warnings bench/updater_memory/run.mjs
