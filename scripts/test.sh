#!/usr/bin/env bash
# The project's one test command: sets the machine up, builds everything and
# runs every test suite under tests/suites/ in order, then prints the summary.
set -uo pipefail
cd "$(dirname "$0")/.."
export KALVO_ROOT=$PWD

bash scripts/setup.sh || { echo "setup failed"; exit 1; }
bash scripts/build.sh --dev || { echo "build failed"; exit 1; }

total_passed=0 total_failed=0 broken=()
results=$(mktemp -d)
for suite in tests/suites/*.sh; do
  name=$(basename "$suite" .sh)
  echo "=== suite $name"
  export SUITE_RESULT="$results/$name"
  bash "$suite"
  rc=$?
  read -r p f < "$SUITE_RESULT" 2>/dev/null || { p=0; f=0; }
  if ((rc != 0 && f == 0)); then f=1; fi   # a suite that broke without counting counts as one failure
  ((rc != 0)) && broken+=("$name")
  total_passed=$((total_passed + p)); total_failed=$((total_failed + f))
  echo "=== suite $name: $p passed, $f failed"
done
rm -rf "$results"
((${#broken[@]})) && echo "failing suites: ${broken[*]}"
echo "tests: $total_passed passed, $total_failed failed"
((total_failed == 0))
