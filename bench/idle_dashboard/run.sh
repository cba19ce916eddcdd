#!/usr/bin/env bash
# CPU of the idle counter on its dashboard, next to the same page with its
# animations paused (see run.mjs).
# Needs a built program: KALVO_BUILD_DIR names the build folder (default "build").
#   bash bench/idle_dashboard/run.sh [seconds per measure] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
node --no-warnings bench/idle_dashboard/run.mjs "$@"
