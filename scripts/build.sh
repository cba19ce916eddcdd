#!/usr/bin/env bash
# Builds the desktop program: the front end into dist/, then the native side
# (which embeds dist/) into build/.
# Usage: scripts/build.sh [--dev] [--program | --rest]
#   --dev      the page talks to the local back-end stand-in
#   --program  only the front end and the program with what it runs (the
#              simulated print worker): all the end-to-end suites need; and
#              the command harness, which the Windows suite checks against
#   --rest     the rest of the native build (tests, tools), after --program
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KALVO_BUILD_DIR:-build}
mode=production
dev_backend=OFF
part=all
for arg in "$@"; do
  case $arg in
    --dev) mode=devbackend; dev_backend=ON ;;
    --program) part=program ;;
    --rest) part=rest ;;
    *) echo "build.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
if [[ $part == rest ]]; then
  cmake --build "$BUILD_DIR" -j "$(nproc)"
  exit
fi

if [[ -f package.json && -d node_modules ]]; then
  npx vite build --config frontend/vite.config.ts --mode "$mode" --logLevel warn
fi
# A development build keeps the optimisation (the benchmarks run it) and only
# line tables for debugging: full debug information costs a third more compile time.
flags="-O2 -g -DNDEBUG"
[[ $mode == devbackend ]] && flags="-O2 -g1 -DNDEBUG"
# Ninja for a new build folder; an existing one keeps the generator it was made with.
generator() { [[ ! -f $1/CMakeCache.txt ]] && command -v ninja >/dev/null && echo "-G Ninja"; }
cmake -S . -B "$BUILD_DIR" $(generator "$BUILD_DIR") -DCMAKE_UNITY_BUILD=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_DEV_BACKEND=$dev_backend \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" >/dev/null
if [[ $part == program ]]; then
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target Kalvo print_worker_sim dispatch
else
  cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
