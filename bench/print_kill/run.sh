#!/usr/bin/env bash
# The print road as a computer is really stopped (see run.mjs): the program
# killed with its web and network processes 0, 50, 150 and 500 ms after the
# paper is out and after its report went, and its clock moved 30 days back
# and forward; prints and reports per job after each restart and the back
# end's repeat. Needs a development build (scripts/build.sh --dev) and
# libfaketime (scripts/setup.sh); KALVO_BUILD_DIR names the build.
#   bash bench/print_kill/run.sh [kills|clock ...]
set -euo pipefail
cd "$(dirname "$0")/../.."
node --no-warnings bench/print_kill/run.mjs "$@"
