#!/usr/bin/env bash
# Memory the program adds while it prints one large document (see run.mjs).
# Needs a built program: KALVO_BUILD_DIR names the build folder (default "build").
#   bash bench/print_memory/run.sh [MiB]
set -euo pipefail
cd "$(dirname "$0")/../.."
node --no-warnings bench/print_memory/run.mjs "$@"
