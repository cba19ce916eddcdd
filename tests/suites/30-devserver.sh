#!/usr/bin/env bash
# suite: needs no build
# The back-end stand-in's own tests (node's test runner).
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/suites/lib/counting.sh
run_node_tests 30-devserver --test devserver/test/
