#!/usr/bin/env bash
# Print jobs under strain in the real program (see run.mjs): prints and
# reports per job id for a burst, a flapping channel and kills at each step.
# Needs a development build (scripts/build.sh --dev); KALVO_BUILD_DIR names it.
#   bash bench/print_burst/run.sh [burst|flapping|kills ...]
set -euo pipefail
cd "$(dirname "$0")/../.."
# The stand-in takes a free port, like the end-to-end tests.
node --no-warnings bench/print_burst/run.mjs "$@"
