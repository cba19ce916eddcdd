#!/usr/bin/env bash
# End-to-end tests of the real program under Xvfb (tests/e2e/host/).
set -uo pipefail
cd "$(dirname "$0")/../.."
out=$(mktemp)
# The end-to-end lock, unless the caller holds it already (and says so with
# KALVO_E2E_LOCK_HELD=1); flock on a lock this process tree holds would wait forever.
lock=(flock /tmp/kalvo-e2e.lock)
[[ ${KALVO_E2E_LOCK_HELD:-} == 1 ]] && lock=()
KALVO_E2E_LOCK_HELD=1 "${lock[@]}" node --test --test-concurrency=1 tests/e2e/host/ 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
pass=$(grep -E '^# pass [0-9]+' "$out" | tail -1 | awk '{print $3}')
fail=$(grep -E '^# fail [0-9]+' "$out" | tail -1 | awk '{print $3}')
[[ -n $pass ]] || { pass=0; fail=${fail:-1}; rc=1; }
echo "${pass:-0} ${fail:-0}" > "$SUITE_RESULT"
rm -f "$out"
exit "$rc"
