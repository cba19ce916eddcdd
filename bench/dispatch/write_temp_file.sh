#!/usr/bin/env bash
# Throughput of write_temp_file for a 20 MiB document sent, as the page sends
# it, as a JSON array of numbers, through tools/dispatch; next to the time cp
# takes for the same document. Prints its figures; asserts nothing.
# Usage: bench/dispatch/write_temp_file.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${1:-${KALVO_BUILD_DIR:-build}}
TOOL="$BUILD_DIR/tools/dispatch"
[[ -x $TOOL ]] || { echo "bench: $TOOL not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec node bench/dispatch/write_temp_file.mjs "$TOOL" "$work"
