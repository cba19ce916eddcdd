#!/usr/bin/env bash
# Native unit and process tests (GoogleTest through ctest).
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/suites/lib/counting.sh
out=$(mktemp)
ctest --test-dir "${KALVO_BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -1)
failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
if [[ -z $line ]]; then failed=0; total=0; grep -q 'No tests were found' "$out" || rc=1; fi
rm -f "$out"
suite_finish 10-native "$((total - failed))" "$failed" "$rc"
