#!/usr/bin/env bash
# suite: needs no build
# Front-end type check and unit/component tests (Vitest with jsdom).
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/suites/lib/counting.sh
report=$(mktemp)
trap 'rm -f "$report"' EXIT

echo "--- tsc"
npx tsc -p frontend/tsconfig.json --noEmit
tsc_rc=$?

echo "--- vitest"
# Half the cores: the suite runs beside the native builds, and more workers
# than that only add CPU time (building each file's window) without ending sooner.
npx vitest run --config frontend/vite.config.ts --maxWorkers=50% --reporter=default --reporter=json --outputFile.json="$report"
vitest_rc=$?

read -r passed failed < <(node -e '
  const fs = require("fs");
  let r = {};
  try { r = JSON.parse(fs.readFileSync(process.argv[1], "utf8")); } catch {}
  const failedSuites = (r.testResults || []).filter((s) => s.status === "failed" && !(s.assertionResults || []).length).length;
  console.log((r.numPassedTests || 0) + " " + ((r.numFailedTests || 0) + failedSuites));
' "$report")
((tsc_rc != 0)) && failed=$((failed + 1))
echo "tsc rc $tsc_rc, vitest rc $vitest_rc"
suite_finish 20-frontend "$passed" "$failed" "$((tsc_rc != 0 || vitest_rc != 0))"
