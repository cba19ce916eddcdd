#!/usr/bin/env bash
# The project's one test command: sets the machine up, builds everything,
# then runs every test suite under tests/suites/ at the same time (they share
# nothing), each with its output kept apart: a suite's output is printed whole
# when it fails. Prints how long each step and suite took, then the summary.
set -uo pipefail
cd "$(dirname "$0")/.."
export KALVO_ROOT=$PWD

began=$EPOCHREALTIME
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }'; }

step=$EPOCHREALTIME
bash scripts/setup.sh || { echo "setup failed"; exit 1; }
echo "=== setup: $(since "$step") s"
step=$EPOCHREALTIME
bash scripts/build.sh --dev || { echo "build failed"; exit 1; }
echo "=== build: $(since "$step") s"

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
# The longest suites first, so that they start at once.
suites=()
for name in 50-host-e2e 40-browser-e2e 15-windows; do
  [[ -f tests/suites/$name.sh ]] && suites+=("tests/suites/$name.sh")
done
for suite in tests/suites/*.sh; do
  [[ " ${suites[*]} " == *" $suite "* ]] || suites+=("$suite")
done

# Each suite names itself on this pipe when it ends, in the order they end.
mkfifo "$results/ended"
exec 3<>"$results/ended"
for suite in "${suites[@]}"; do
  name=$(basename "$suite" .sh)
  echo "=== suite $name started"
  (
    start=$EPOCHREALTIME
    SUITE_RESULT="$results/$name.result" bash "$suite" > "$results/$name.out" 2>&1 < /dev/null 3>&-
    echo "$? $(since "$start")" > "$results/$name.end"
    echo "$name" >&3
  ) &
done

total_passed=0 total_failed=0 broken=()
for _ in "${suites[@]}"; do
  read -r name <&3
  read -r rc took < "$results/$name.end" 2>/dev/null || { rc=1; took=?; }
  read -r p f < "$results/$name.result" 2>/dev/null || { p=0; f=0; }
  if ((rc != 0 && f == 0)); then f=1; fi   # a suite that broke without counting counts as one failure
  if ((rc != 0 || f != 0)); then
    broken+=("$name")
    echo "=== suite $name failed; its output:"
    cat "$results/$name.out"
  fi
  total_passed=$((total_passed + p)); total_failed=$((total_failed + f))
  echo "=== suite $name: $p passed, $f failed ($took s)"
done
wait
exec 3>&-
((${#broken[@]})) && echo "failing suites: ${broken[*]}"
echo "=== time: $(since "$began") s in all"
echo "tests: $total_passed passed, $total_failed failed"
((total_failed == 0))
