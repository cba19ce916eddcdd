#!/usr/bin/env bash
# suite: needs no build
# Front-end type check and unit/component tests (Vitest with jsdom).
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/suites/lib/counting.sh
SUITE_NAME=20-frontend
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "--- tsc"
npx tsc -p frontend/tsconfig.json --noEmit
tsc_rc=$?
((tsc_rc == 0)) || suite_broke "the type check failed (exit $tsc_rc)"

# Half the cores: the suite runs beside the native builds, and more workers
# than that only add CPU time (building each file's window) without ending
# sooner. Fewer (not under two) on an oversubscribed machine, where each
# worker waits long for a core.
workers=$(awk -v cores="$(nproc)" -v load="$(machine_load)" 'BEGIN {
  half = int(cores / 2); n = load > 2 ? int(half * 2 / load) : half
  if (n < 2) n = 2; if (n > half && half >= 2) n = half; print n }')

# A file whose worker did not start ran no test (frontend/vite.config.ts
# lists it in KALVO_VITEST_NOT_STARTED): those files, and only they, are run
# again, up to twice more. Two workers at least: with one, on a loaded
# machine, Vitest was seen to stop running files and wait for ever. Each run
# has a deadline (45 minutes), three times what a loaded machine took.
passed=0 failed=0 skipped=0 vitest_rc=0
files=()
for attempt in 1 2 3; do
  echo "--- vitest ($workers workers${files[0]:+, again for ${#files[@]} files whose worker did not start})"
  report=$work/report-$attempt.json not_started=$work/not-started-$attempt
  : > "$not_started"
  KALVO_VITEST_NOT_STARTED=$not_started timeout --kill-after=30 2700 npx vitest run --config frontend/vite.config.ts \
    --maxWorkers="$workers" --reporter=default --reporter=json --outputFile.json="$report" "${files[@]}"
  rc=$?
  if ((rc == 124 || rc == 137)); then
    suite_broke "vitest did not end within 45 minutes and was stopped (files it had not finished are not counted)"
    vitest_rc=$rc
    break
  fi
  counts=$(node -e '
    const fs = require("fs");
    const [file, notStartedList] = process.argv.slice(1);
    let r;
    try { r = JSON.parse(fs.readFileSync(file, "utf8")); } catch { process.exit(0); }
    const notStarted = new Set(fs.readFileSync(notStartedList, "utf8").split("\n").filter(Boolean));
    // A file that failed with no failed test (it did not load, a hook failed) counts as one failure.
    const brokenFiles = (r.testResults || []).filter((s) => s.status === "failed" && !(s.assertionResults || []).some((t) => t.status === "failed") && !notStarted.has(s.name)).length;
    console.log((r.numPassedTests || 0) + " " + ((r.numFailedTests || 0) + brokenFiles) + " " + ((r.numPendingTests || 0) + (r.numTodoTests || 0)));
  ' "$report" "$not_started")
  if [[ -z $counts ]]; then
    suite_broke "vitest ended without its report (exit $rc)"
    ((vitest_rc == 0)) && vitest_rc=1
    break
  fi
  read -r p f s <<<"$counts"
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  mapfile -t files < <(sort -u "$not_started")
  # When no file's worker started, vitest ends with "No test files found".
  ((rc == 0 || (p + f + s == 0 && ${#files[@]}))) || vitest_rc=$rc
  ((${#files[@]})) || break
done
if ((${#files[@]})); then
  suite_broke "vitest could not start a worker for ${#files[@]} test files in 3 tries: ${files[*]#"$PWD/"}"
  failed=$((failed + ${#files[@]}))
fi
((tsc_rc != 0)) && failed=$((failed + 1))
echo "tsc rc $tsc_rc, vitest rc $vitest_rc"
suite_finish 20-frontend "$passed" "$failed" "$((tsc_rc != 0 || vitest_rc != 0 || ${#files[@]} != 0))" "$skipped"
