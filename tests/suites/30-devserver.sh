#!/usr/bin/env bash
# The back-end stand-in's own tests (node's test runner).
set -uo pipefail
cd "$(dirname "$0")/../.."
out=$(mktemp)
node --test devserver/test/ 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
passed=$(grep -E '^# pass [0-9]+' "$out" | tail -1 | awk '{print $3}')
failed=$(grep -E '^# fail [0-9]+' "$out" | tail -1 | awk '{print $3}')
if [[ -z $passed || -z $failed ]]; then passed=${passed:-0}; failed=${failed:-0}; rc=1; fi
echo "$passed $failed" > "${SUITE_RESULT:-/dev/null}"
rm -f "$out"
exit "$rc"
