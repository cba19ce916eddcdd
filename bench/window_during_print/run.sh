#!/usr/bin/env bash
# How the window answers while the print worker works (see run.mjs).
# Needs a built program: KALVO_BUILD_DIR names the build folder (default "build").
#   bash bench/window_during_print/run.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
node --no-warnings bench/window_during_print/run.mjs "$@"
