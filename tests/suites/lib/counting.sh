# What every suite under tests/suites/ shares: how it counts and reports.
# Sourced, not run (scripts/test.sh runs tests/suites/*.sh only).
#
# A test counts as passed when it ran and passed, failed when it ran and
# failed (or was cut off), skipped when it was listed but did not run (a
# GoogleTest GTEST_SKIP, a test marked skip or todo).
#
#   suite_finish NAME PASSED FAILED RC [SKIPPED]
#                                        prints "NAME: P passed, F failed, S skipped",
#                                        writes "P F S" and then every cause given to
#                                        suite_broke, one a line, to $SUITE_RESULT, and
#                                        returns RC (a run that broke without a counted
#                                        failure, RC not 0, counts as one failure)
#   suite_broke CAUSE                    says in one line that the suite (or a whole
#                                        program of it) broke, and why; kept for
#                                        scripts/test.sh's summary
#   run_node_tests NAME [node arguments...]
#                                        node's test runner (`--test ...`, or
#                                        tests/e2e/run_files.mjs), its output shown as it
#                                        comes, counted from its "# pass"/"# fail"/
#                                        "# cancelled"/"# skipped"/"# todo" lines; a
#                                        run without them broke
#   gtest_counts FILE                    "P F" from a GoogleTest program's output
#                                        (full or --gtest_brief); empty when it ended
#                                        without a summary
#   gtest_skipped FILE                   how many tests it skipped
#   machine_load                         how oversubscribed the machine is: runnable
#                                        tasks (1-minute load average) per online
#                                        core, as a decimal
#   e2e_concurrency                      how many end-to-end files run at once

suite_causes=()

suite_broke() {
  suite_causes+=("$*")
  echo "${SUITE_NAME:-suite} broke: $*"
}

suite_finish() {
  local name=$1 passed=${2:-0} failed=${3:-0} rc=${4:-0} skipped=${5:-0}
  ((rc != 0 && failed == 0)) && failed=1
  echo "$name: $passed passed, $failed failed, $skipped skipped"
  {
    echo "$passed $failed $skipped"
    ((${#suite_causes[@]} == 0)) || printf '%s\n' "${suite_causes[@]}"
  } > "${SUITE_RESULT:-/dev/null}"
  return "$rc"
}

run_node_tests() {
  local name=$1 out rc passed failed cancelled skipped todo
  shift
  SUITE_NAME=$name
  out=$(mktemp)
  node "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  count() { grep -E "^# $1 [0-9]+" "$out" | tail -1 | awk '{print $3}'; }
  passed=$(count pass) failed=$(count fail) cancelled=$(count cancelled) skipped=$(count skipped) todo=$(count todo)
  rm -f "$out"
  if [[ -z $passed || -z $failed ]]; then
    suite_broke "node's test runner ended without its counts (exit $rc)"
    ((rc == 0)) && rc=1
  fi
  # A test cut off by its timeout or by its file's end ran and did not pass.
  suite_finish "$name" "${passed:-0}" "$((${failed:-0} + ${cancelled:-0}))" "$rc" "$((${skipped:-0} + ${todo:-0}))"
}

gtest_counts() {
  local p f
  p=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$1" | tail -1)
  [[ -n $p ]] || return 0
  f=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below.*/\1/p' "$1" | tail -1)
  # --gtest_brief prints no failed total, only a line per failed test.
  [[ -n $f ]] || f=$(grep -cE '^\[  FAILED  \] [A-Za-z_][A-Za-z0-9_/]*\.[A-Za-z0-9_/]+' "$1")
  echo "$p $f"
}

gtest_skipped() {
  local s
  s=$(sed -nE 's/^\[  SKIPPED \] ([0-9]+) tests?[.,].*/\1/p' "$1" | tail -1)
  echo "${s:-0}"
}

machine_load() {
  awk -v cores="$(getconf _NPROCESSORS_ONLN)" '{ printf "%.2f", $1 / cores }' /proc/loadavg
}

# As many end-to-end files at once as the machine has cores for; fewer when
# the machine is oversubscribed (more than two runnable tasks a core, which
# the test command's own suites do not reach), so that each file's programs
# still start within their deadlines. KALVO_E2E_CONCURRENCY sets the number.
e2e_concurrency() {
  [[ -n ${KALVO_E2E_CONCURRENCY:-} ]] && { echo "$KALVO_E2E_CONCURRENCY"; return; }
  awk -v cores="$(nproc)" -v load="$(machine_load)" 'BEGIN {
    n = load > 2 ? int(cores * 2 / load) : cores
    if (n < 2) n = 2
    if (n > cores) n = cores
    print n
  }'
}

