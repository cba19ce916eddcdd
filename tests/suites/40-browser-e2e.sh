#!/usr/bin/env bash
# suite: needs the program
# The built page in Debian's Chromium against the back-end stand-in; each
# file has a stand-in of its own, and files run side by side.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/suites/lib/counting.sh
if [[ ! -f dist/index.html ]]; then
  SUITE_NAME=40-browser-e2e suite_broke "dist/ is not built (scripts/build.sh --dev builds it)"
  suite_finish 40-browser-e2e 0 1 1
  exit
fi
run_node_tests 40-browser-e2e tests/e2e/run_files.mjs "$(e2e_concurrency)" tests/e2e/browser/
