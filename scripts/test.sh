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
run_suite() {
  local suite=$1 name start
  name=$(basename "$suite" .sh)
  echo "=== suite $name started"
  start=$EPOCHREALTIME
  SUITE_RESULT="$results/$name.result" bash "$suite" > "$results/$name.out" 2>&1 < /dev/null 3>&-
  echo "$? $(since "$start")" > "$results/$name.end"
  echo "$name" >&3
}
start_suite() {
  started+=("$(basename "$1" .sh)")
  run_suite "$1" &
}

# What a suite needs is in its own header, one "# suite: ..." line each:
#   needs no build            starts now, beside the build
#   needs the program         starts once the program and the page are built
#                             (scripts/build.sh --program), beside the rest of it
#   needs the Windows build   starts once the Windows build, made beside the
#                             Linux one, and the program's stage of the Linux
#                             build (with its command harness) have ended
#   prepares with ARG         `bash SUITE ARG` runs beside the builds first
#                             (e.g. the Windows suite's Wine prefix)
# Any other suite starts once the whole Linux build has ended.
says() { grep -qx "# suite: $2" "$1"; }
early=() program=() whole=() windows=() prepare=()
for suite in tests/suites/*.sh; do
  if says "$suite" 'needs no build'; then early+=("$suite")
  elif says "$suite" 'needs the program'; then program+=("$suite")
  elif says "$suite" 'needs the Windows build'; then windows+=("$suite")
  else whole+=("$suite")
  fi
  arg=$(sed -n 's/^# suite: prepares with //p' "$suite" | head -1)
  [[ -n $arg ]] && prepare+=("$suite $arg")
done
for suite in "${early[@]}"; do start_suite "$suite"; done
# The Windows build (which only its suites use) and the suites' preparations
# run beside the Linux build, each timed, in a folder of their own; the
# Windows suites start once that build and the program's stage of the Linux
# one have ended, beside the rest of the Linux build (a failed Windows build
# shows in their own runs).
if ((${#windows[@]} + ${#prepare[@]})); then
  for suite in "${windows[@]+"${windows[@]}"}"; do started+=("$(basename "$suite" .sh)"); done
  (
    {
      for entry in "${prepare[@]+"${prepare[@]}"}"; do
        { start=$EPOCHREALTIME; bash ${entry}; echo "$(basename "${entry%% *}" .sh) $(since "$start")" >> "$results/prepared.took"; } &
      done
      if ((${#windows[@]})); then
        start=$EPOCHREALTIME
        bash scripts/build-windows.sh
        echo "$(since "$start")" > "$results/windows-build.took"
      fi
      wait
    } > "$results/windows-build.out" 2>&1 < /dev/null 3>&-
    if ((${#windows[@]})); then
      echo "=== Windows build: $(cat "$results/windows-build.took" 2>/dev/null || echo ?) s; prepared beside the builds: $(tr '\n' ' ' < "$results/prepared.took" 2>/dev/null)"
    fi
    # and once the program's stage of the Linux build is done (its command
    # harness is what the Windows build is checked against)
    until [[ -e $results/program.done ]]; do sleep 0.5; done
    for suite in "${windows[@]+"${windows[@]}"}"; do run_suite "$suite" & done
    wait
  ) &
fi
step=$EPOCHREALTIME
if bash scripts/build.sh --dev --program 3>&-; then
  touch "$results/program.done"
  echo "=== build of the program: $(since "$step") s"
  for suite in "${program[@]+"${program[@]}"}"; do start_suite "$suite"; done
  rest=$EPOCHREALTIME
  # The rest of the build (the native tests, the tools) at the same priority
  # as the end-to-end suites now running: the native suite waits for it.
  if bash scripts/build.sh --dev --rest 3>&-; then
    echo "=== build of the rest: $(since "$rest") s"
  else
    echo "build failed"
    whole=() failed_build=1
  fi
else
  touch "$results/program.done"
  echo "build failed"
  whole=() failed_build=1
fi
echo "=== build: $(since "$step") s"
for suite in "${whole[@]+"${whole[@]}"}"; do start_suite "$suite"; done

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
