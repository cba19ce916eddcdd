#!/usr/bin/env bash
# Runs the program against the local back-end stand-in and the simulated
# print worker. Sets the machine up and builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh --dev
BUILD_DIR=${KALVO_BUILD_DIR:-build}

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [[ -f devserver/main.js ]]; then
  node devserver/main.js &
  pids+=($!)
fi

# The simulated worker (build/binaries/print-worker.exe) offers two ready
# printers and "prints" by copying each document under /tmp/print-worker-sim/;
# PRINT_WORKER_SIM_SCENARIO may name a scenario file of its own.
echo "run: pair with shop \"al-noor\", device password \"demo1234\" (the code is shown on the pairing screen)"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run: no display found; starting the program under Xvfb (no window will be visible)"
  exec xvfb-run -a "$BUILD_DIR/Kalvo"
fi
"$BUILD_DIR/Kalvo"
