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

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
# Each suite names itself on this pipe when it ends, in the order they end.
mkfifo "$results/ended"
exec 3<>"$results/ended"
started=()
start_suite() {
  local suite=$1 name
  name=$(basename "$suite" .sh)
  echo "=== suite $name started"
  started+=("$name")
  (
    start=$EPOCHREALTIME
    SUITE_RESULT="$results/$name.result" bash "$suite" > "$results/$name.out" 2>&1 < /dev/null 3>&-
    echo "$? $(since "$start")" > "$results/$name.end"
    echo "$name" >&3
  ) &
}

# Suites that say "# suite: needs no build" start now, beside the build;
# the Windows build, which only its suite uses, is made beside it too (its
# suite builds again, at no cost then, and reports any failure).
late=()
for suite in tests/suites/*.sh; do
  if grep -qx '# suite: needs no build' "$suite"; then start_suite "$suite"; else late+=("$suite"); fi
done
# So are the Windows suite's Wine prefix and the Windows build, each in a
# folder of its own, each timed.
windows_build=""
if [[ -f tests/suites/15-windows.sh ]]; then
  {
    { start=$EPOCHREALTIME; bash tests/suites/15-windows.sh --prefix-only; echo "$(since "$start")" > "$results/windows-prefix.took"; } &
    start=$EPOCHREALTIME
    bash scripts/build-windows.sh
    echo "$(since "$start")" > "$results/windows-build.took"
    wait
  } > "$results/windows-build.out" 2>&1 < /dev/null 3>&- &
  windows_build=$!
fi
step=$EPOCHREALTIME
if ! bash scripts/build.sh --dev 3>&-; then
  echo "build failed"
  late=()
  failed_build=1
fi
echo "=== build: $(since "$step") s"
# The longest suites first, so that they start at once; the Windows suite
# once the Windows build beside the Linux one has ended.
windows=()
for i in "${!late[@]}"; do
  [[ ${late[i]} == tests/suites/15-windows.sh ]] && { windows=("${late[i]}"); unset "late[i]"; }
done
for name in 50-host-e2e 40-browser-e2e; do
  for i in "${!late[@]}"; do
    [[ ${late[i]} == "tests/suites/$name.sh" ]] && { start_suite "${late[i]}"; unset "late[i]"; }
  done
done
for suite in "${late[@]}"; do start_suite "$suite"; done
if ((${#windows[@]})); then
  if [[ -n $windows_build ]]; then
    wait "$windows_build"
    echo "=== Windows build: $(cat "$results/windows-build.took" 2>/dev/null || echo ?) s, its Wine prefix: $(cat "$results/windows-prefix.took" 2>/dev/null || echo ?) s"
  fi
  start_suite "${windows[0]}"
fi

total_passed=0 total_failed=0 total_skipped=0 broken=() causes=()
for _ in "${started[@]}"; do
  read -r name <&3
  read -r rc took < "$results/$name.end" 2>/dev/null || { rc=1; took=?; }
  # The suite's counts, then why it broke as a whole, if it did (one a line).
  p=0 f=0 s=0 why=()
  if [[ -s $results/$name.result ]]; then
    { read -r p f s; mapfile -t why < <(grep .); } < "$results/$name.result"
  else
    why=("it ended (exit $rc) without its counts")
  fi
  if ((rc != 0 && f == 0)); then
    f=1   # a suite that broke without counting counts as one failure
    ((${#why[@]})) || why=("it exited $rc with no failed test counted")
  fi
  if ((rc != 0 || f != 0)); then
    broken+=("$name")
    echo "=== suite $name failed; its output:"
    cat "$results/$name.out"
  fi
  if ((${#why[@]})); then
    cause=$(printf '%s; ' "${why[@]}")
    causes+=("$name broke: ${cause%; }")
  fi
  total_passed=$((total_passed + p)) total_failed=$((total_failed + f)) total_skipped=$((total_skipped + ${s:-0}))
  echo "=== suite $name: $p passed, $f failed, ${s:-0} skipped ($took s)"
done
wait
exec 3>&-
((${#broken[@]})) && echo "failing suites: ${broken[*]}"
for cause in "${causes[@]+"${causes[@]}"}"; do echo "=== $cause"; done
if ((${failed_build:-0})); then total_failed=$((total_failed + 1)); fi
echo "=== time: $(since "$began") s in all"
# Passed: ran and passed; failed: ran and failed, or was cut off (a suite or
# program that broke without counting counts as one); skipped: listed, not run.
echo "tests: $total_passed passed, $total_failed failed, $total_skipped skipped"
((total_failed == 0))
