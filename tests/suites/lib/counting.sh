# What every suite under tests/suites/ shares: how it counts and reports.
# Sourced, not run (scripts/test.sh runs tests/suites/*.sh only).
#
#   suite_finish NAME PASSED FAILED RC   prints "NAME: P passed, F failed", writes
#                                        "P F" to $SUITE_RESULT and returns RC (a
#                                        run that broke without a counted failure,
#                                        RC not 0, counts as one failure)
#   run_node_tests NAME [node --test arguments...]
#                                        node's test runner, its output shown as it
#                                        comes, counted from its "# pass"/"# fail"
#                                        lines; a run without them broke
#   gtest_counts FILE                    "P F" from a GoogleTest program's output;
#                                        empty when it ended without a summary

suite_finish() {
  local name=$1 passed=${2:-0} failed=${3:-0} rc=${4:-0}
  ((rc != 0 && failed == 0)) && failed=1
  echo "$name: $passed passed, $failed failed"
  echo "$passed $failed" > "${SUITE_RESULT:-/dev/null}"
  return "$rc"
}

run_node_tests() {
  local name=$1 out rc passed failed
  shift
  out=$(mktemp)
  node --test "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  passed=$(grep -E '^# pass [0-9]+' "$out" | tail -1 | awk '{print $3}')
  failed=$(grep -E '^# fail [0-9]+' "$out" | tail -1 | awk '{print $3}')
  rm -f "$out"
  if [[ -z $passed || -z $failed ]]; then
    echo "$name: node's test runner ended without its counts (exit $rc)"
    ((rc == 0)) && rc=1
  fi
  suite_finish "$name" "${passed:-0}" "${failed:-0}" "$rc"
}

gtest_counts() {
  local p f
  p=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$1" | tail -1)
  f=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below.*/\1/p' "$1" | tail -1)
  [[ -n $p || -n $f ]] && echo "${p:-0} ${f:-0}"
}

# As many end-to-end files at once as the machine has cores for.
e2e_concurrency() { echo "${KALVO_E2E_CONCURRENCY:-$(nproc)}"; }
