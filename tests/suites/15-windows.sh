#!/usr/bin/env bash
# The native core built for Windows (scripts/build-windows.sh, mingw-w64) and
# its tests run under Wine in a fresh prefix that is removed afterwards; then
# the parity of the command harness with the Linux build (tests/windows/).
# Needs no display: the programs are console programs.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
windows_build=$root/${KALVO_WINDOWS_BUILD_DIR:-build-windows}
linux_build=$root/${KALVO_BUILD_DIR:-build}
passed=0 failed=0
finish() {
  echo "$passed $failed" > "${SUITE_RESULT:-/dev/null}"
  echo "15-windows: $passed passed, $failed failed"
  ((failed == 0))
  exit
}
broken() { echo "15-windows: $*"; failed=$((failed + 1)); }

# Debian's wine64 alone puts no wine command on PATH; its loader is here.
wine=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  [[ -n $candidate && -x $candidate ]] && { wine=$candidate; break; }
done
[[ -n $wine ]] || { broken "no wine64 (bash scripts/setup.sh installs it)"; finish; }
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver || echo wineserver)

log=$(mktemp)
if ! KALVO_WINDOWS_BUILD_DIR=$windows_build bash scripts/build-windows.sh > "$log" 2>&1; then
  tail -40 "$log"
  rm -f "$log"
  broken "the Windows build failed"
  finish
fi
rm -f "$log"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-wine.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-windows.XXXXXX")
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null
  rm -rf "$prefix" "$work"
}
trap cleanup EXIT
# No display, no debug output, no offer to install Mono or Gecko; the
# profile is a throwaway one, so the tests may use its folders as their own.
export WINEPREFIX=$prefix WINEDEBUG=-all DISPLAY= WAYLAND_DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
export KALVO_TEST_THROWAWAY_PROFILE=1
unset PRINT_WORKER_PATH PRINT_WORKER_SIM_SCENARIO

# A prefix's first start is slow on a loaded machine.
if ! timeout 600 "$wine" wineboot --init > "$work/boot.log" 2>&1; then
  cat "$work/boot.log"
  broken "wine could not set up its prefix"
  finish
fi
timeout 300 "$wineserver" -w

for program in "$windows_build"/tests/*_tests.exe; do
  name=$(basename "$program" .exe)
  out=$work/$name.out
  timeout 1200 "$wine" "$program" --gtest_brief=1 > "$out" 2>&1
  rc=$?
  p=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$out" | tail -1)
  f=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below.*/\1/p' "$out" | tail -1)
  passed=$((passed + ${p:-0})); failed=$((failed + ${f:-0}))
  if [[ -n $f ]] || ((rc != 0)); then cat "$out"; fi
  if [[ -z $p && -z $f ]]; then broken "$name ended without a summary (exit $rc)"; fi
  echo "$name: ${p:-0} passed, ${f:-0} failed"
done

if [[ -x $linux_build/tools/dispatch ]]; then
  bash tests/windows/parity.sh "$linux_build/tools/dispatch" "$windows_build" "$wine" "$work/parity" > "$work/parity.out"
  same=$(grep -c '^same: ' "$work/parity.out")
  differs=$(grep -c '^differs: ' "$work/parity.out")
  grep -A2 '^differs: ' "$work/parity.out"
  ((same + differs > 0)) || broken "the parity check answered nothing"
  passed=$((passed + same)); failed=$((failed + differs))
  echo "dispatch parity: $same same, $differs differ"
else
  broken "no Linux build of tools/dispatch for the parity check (bash scripts/build.sh)"
fi
finish
