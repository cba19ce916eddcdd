#!/usr/bin/env bash
# Parity of the command harness: tools/dispatch of the Linux build and
# dispatch.exe of the Windows build under Wine answer the calls of
# parity_calls.jsonl with the same lines. Paths of written files differ by
# platform; up to their print-jobs folder they are replaced by "<print-jobs>/".
# Usage: parity.sh LINUX_DISPATCH WINDOWS_BUILD_DIR WINE OUT_DIR
# Prints one line per call ("same" or "differs: ..."). Wine's environment
# (WINEPREFIX, ...) comes from the caller.
set -uo pipefail
linux_dispatch=$1 windows_build=$2 wine=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
calls=$here/parity_calls.jsonl
mkdir -p "$out/linux" "$out/windows"

# One scenario of the simulated worker for both, each with its own folders.
scenario() {  # folder as the worker sees it
  printf '{"requestLog":"%s/requests.log","outputDir":"%s/printed"}' "$1" "$1"
}
scenario "$out/linux" > "$out/linux/scenario.json"
scenario "Z:$out/windows" > "$out/windows/scenario.json"

linux_build=$(dirname "$(dirname "$linux_dispatch")")
env XDG_DATA_HOME="$out/linux/data" PATH=/usr/bin:/bin \
  PRINT_WORKER_PATH="$linux_build/binaries/print-worker.exe" \
  PRINT_WORKER_SIM_SCENARIO="$out/linux/scenario.json" \
  "$linux_dispatch" --save-cancel < "$calls" > "$out/linux/answers" 2> "$out/linux/errors"
PRINT_WORKER_PATH="Z:$windows_build/binaries/print-worker.exe" \
  PRINT_WORKER_SIM_SCENARIO="Z:$out/windows/scenario.json" \
  "$wine" "$windows_build/tools/dispatch.exe" --save-cancel < "$calls" > "$out/windows/answers" 2> "$out/windows/errors"

normalise() { sed -E 's#^\{"ok":".*(/|\\\\)print-jobs(/|\\\\)#{"ok":"<print-jobs>/#' "$1"; }
mapfile -t linux < <(normalise "$out/linux/answers")
mapfile -t windows < <(normalise "$out/windows/answers")
mapfile -t requests < "$calls"
for i in "${!requests[@]}"; do
  if [[ ${linux[$i]-} == "${windows[$i]-}" && -n ${linux[$i]-} ]]; then
    echo "same: ${requests[$i]}"
  else
    echo "differs: ${requests[$i]}"
    echo "  linux:   ${linux[$i]-(no answer)}"
    echo "  windows: ${windows[$i]-(no answer)}"
  fi
done
