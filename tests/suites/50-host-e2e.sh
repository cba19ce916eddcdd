#!/usr/bin/env bash
# suite: needs the program
# End-to-end tests of the real program under Xvfb (tests/e2e/host/); each
# file has its own program, display, D-Bus session and stand-in, and files
# run side by side.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/suites/lib/counting.sh
run_node_tests 50-host-e2e tests/e2e/run_files.mjs "$(e2e_concurrency)" tests/e2e/host/
