#!/usr/bin/env bash
# Native unit and process tests (GoogleTest through ctest).
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/suites/lib/counting.sh
SUITE_NAME=10-native
out=$(mktemp)
ctest --test-dir "${KALVO_BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -1)
failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
# ctest's total holds the tests that skipped themselves (GTEST_SKIP), and
# lists them, with any disabled ones, under "The following tests did not run".
skipped=$(sed -n '/^The following tests did not run:/,/^$/p' "$out" | grep -cE '\((Skipped|Disabled)\)$')
in_total=$(sed -n '/^The following tests did not run:/,/^$/p' "$out" | grep -cE '\(Skipped\)$')
if [[ -z $line ]]; then
  failed=0 total=0 skipped=0 in_total=0
  if ! grep -q 'No tests were found' "$out"; then
    suite_broke "ctest ended without its summary (exit $rc)"
    ((rc == 0)) && rc=1
  fi
fi
rm -f "$out"
suite_finish 10-native "$((total - failed - in_total))" "$failed" "$rc" "$skipped"
