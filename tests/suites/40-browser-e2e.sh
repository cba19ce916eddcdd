#!/usr/bin/env bash
# The built page in Debian's Chromium against the back-end stand-in on port 4000.
set -uo pipefail
cd "$(dirname "$0")/../.."
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if [[ ! -f dist/index.html ]]; then
  echo "dist/ is not built (scripts/build.sh --dev builds it)"
  echo "0 1" > "${SUITE_RESULT:-/dev/null}"
  exit 1
fi
# The end-to-end lock, unless the caller holds it already (and says so with
# KALVO_E2E_LOCK_HELD=1); flock on a lock this process tree holds would wait forever.
lock=(flock /tmp/kalvo-e2e.lock)
[[ ${KALVO_E2E_LOCK_HELD:-} == 1 ]] && lock=()
KALVO_E2E_LOCK_HELD=1 "${lock[@]}" node --test --test-concurrency=1 tests/e2e/browser/ 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
passed=$(grep -E '^# pass [0-9]+' "$out" | tail -1 | awk '{print $3}')
failed=$(grep -E '^# fail [0-9]+' "$out" | tail -1 | awk '{print $3}')
passed=${passed:-0}; failed=${failed:-0}
((rc != 0 && failed == 0)) && failed=1
echo "$passed $failed" > "${SUITE_RESULT:-/dev/null}"
exit "$rc"
