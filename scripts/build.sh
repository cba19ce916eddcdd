#!/usr/bin/env bash
# Builds the desktop program: the front end into dist/, then the native side
# (which embeds dist/) into build/.
# Usage: scripts/build.sh [--dev]   --dev: the page talks to the local back-end stand-in
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KALVO_BUILD_DIR:-build}
mode=production
dev_backend=OFF
[[ ${1:-} == --dev ]] && { mode=devbackend; dev_backend=ON; }

if [[ -f package.json && -d node_modules ]]; then
  npx vite build --config frontend/vite.config.ts --mode "$mode" --logLevel warn
fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_DEV_BACKEND=$dev_backend >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
