#!/usr/bin/env bash
# suite: needs the Windows build
# suite: prepares with --prefix-only
# The native core built for Windows (scripts/build-windows.sh, mingw-w64) and
# its tests run under Wine, in a prefix of this suite's own kept in the
# Windows build folder (made once, and afresh only when missing or broken);
# then the parity of the command harness with the Linux build (tests/windows/).
# Needs no display: the programs are console programs.
#   bash tests/suites/15-windows.sh [--prefix-only]
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/suites/lib/counting.sh
root=$PWD
windows_build=$root/${KALVO_WINDOWS_BUILD_DIR:-build-windows}
linux_build=$root/${KALVO_BUILD_DIR:-build}
SUITE_NAME=15-windows
passed=0 failed=0 skipped=0
finish() {
  suite_finish 15-windows "$passed" "$failed" "$((failed != 0))" "$skipped"
  exit
}
broken() { suite_broke "$*"; failed=$((failed + 1)); }

# Debian's wine64 alone puts no wine command on PATH; its loader is here.
wine=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  [[ -n $candidate && -x $candidate ]] && { wine=$candidate; break; }
done
[[ -n $wine ]] || { broken "no wine64 (bash scripts/setup.sh installs it)"; finish; }
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver || echo wineserver)

mkdir -p "$windows_build"
prefix=$windows_build/wine-prefix
ready=$prefix/.kalvo-ready
work=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-windows.XXXXXX")
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# No display, no debug output, no offer to install Mono or Gecko; the prefix
# is this suite's alone, so the tests may use its profile's folders as their own.
export WINEPREFIX=$prefix WINEDEBUG=-all DISPLAY= WAYLAND_DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
export KALVO_TEST_THROWAWAY_PROFILE=1
unset PRINT_WORKER_PATH PRINT_WORKER_SIM_SCENARIO

# A kept prefix counts when its set-up finished and it still runs a program.
runs_a_program() { [[ $(timeout 300 "$wine" cmd.exe /c echo kalvo-prefix 2>/dev/null | tr -d '\r') == kalvo-prefix ]]; }
if ! [[ -f $ready ]] || ! runs_a_program; then
  [[ -e $prefix ]] && echo "15-windows: the Wine prefix is missing or broken; making it afresh"
  "$wineserver" -k 2>/dev/null
  rm -rf "$prefix"
  # A prefix's first start is slow on a loaded machine.
  if ! timeout 600 "$wine" wineboot --init > "$work/boot.log" 2>&1; then
    cat "$work/boot.log"
    broken "wine could not set up its prefix"
    finish
  fi
  timeout 300 "$wineserver" -w
  runs_a_program || { broken "wine's new prefix does not run a program"; finish; }
  touch "$ready"
fi
# With --prefix-only, the prefix is all (the test command makes it beside the builds).
if [[ ${1:-} == --prefix-only ]]; then exit 0; fi

log=$(mktemp)
if ! KALVO_WINDOWS_BUILD_DIR=$windows_build bash scripts/build-windows.sh > "$log" 2>&1; then
  tail -40 "$log"
  rm -f "$log"
  broken "the Windows build failed"
  finish
fi
rm -f "$log"

# Wine makes no link itself, but shows a Unix link to a folder as one (a
# reparse point): the private-file tests take this one, through drive Z:
# (the Unix root), with the empty folder it leads to.
mkdir -p "$work/links/elsewhere"
ln -s elsewhere "$work/links/linked"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
export KALVO_TEST_FOLDER_LINK=$(windows_path "$work/links/linked")
export KALVO_TEST_FOLDER_LINK_TARGET=$(windows_path "$work/links/elsewhere")

# The kept prefix's wine server, for the parity check at the end.
"$wineserver" -k 2>/dev/null
"$wineserver" -p

# The programs run side by side, each one's output kept apart, and are
# counted in their order. Each runs in a prefix of its own, and so has an
# application folder of its own, which the commands' and the dispatcher's
# tests empty and fill (Wine takes the known folders from the prefix's
# registry, not from the environment). A program's prefix is the kept one
# with its Windows folder linked, not copied (no program writes there), and
# its registry, profiles and program folders copied; links need the same
# file system, so the copies live beside the kept prefix.
copies=$windows_build/program-prefixes.$$
own_prefix() {
  local copy=$copies/$1 entry
  mkdir -p "$copy"
  cp -al "$prefix/." "$copy/" || return
  for entry in "$prefix"/*.reg "$prefix"/drive_c/*; do
    [[ $entry == "$prefix/drive_c/windows" ]] && continue
    rm -rf "$copy/${entry#"$prefix/"}"
    cp -a "$entry" "$copy/${entry#"$prefix/"}" || return
  done
  echo "$copy"
}
cleanup_copies() {
  local copy
  for copy in "$copies"/*; do [[ -d $copy ]] && WINEPREFIX=$copy "$wineserver" -k 2>/dev/null; done
  rm -rf "$copies"
}
trap 'cleanup_copies; cleanup' EXIT
programs=("$windows_build"/tests/*_tests.exe) running=()
run_program() {
  local name copy start=$EPOCHREALTIME
  name=$(basename "$1" .exe)
  if copy=$(own_prefix "$name"); then
    WINEPREFIX=$copy timeout 1200 "$wine" "$1" --gtest_brief=1 > "$work/$name.out" 2>&1
    echo $? > "$work/$name.rc"
  else
    echo "could not make a Wine prefix of its own" > "$work/$name.out"
    echo 1 > "$work/$name.rc"
  fi
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }' > "$work/$name.took"
}
for program in "${programs[@]}"; do run_program "$program" & running+=($!); done
wait "${running[@]}"
for program in "${programs[@]}"; do
  name=$(basename "$program" .exe)
  out=$work/$name.out
  rc=$(cat "$work/$name.rc" 2>/dev/null || echo 1)
  counts=$(gtest_counts "$out")
  read -r p f <<<"${counts:-0 0}"
  s=$(gtest_skipped "$out")
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  if ((f != 0 || rc != 0)); then cat "$out"; fi
  if [[ -z $counts ]]; then
    broken "$name ended without a summary (exit $rc)"
  elif ((rc != 0 && f == 0)); then
    broken "$name exited $rc with no failed test counted"
  fi
  echo "$name: $p passed, $f failed, $s skipped ($(cat "$work/$name.took" 2>/dev/null || echo ?) s)"
done

if [[ -x $linux_build/tools/dispatch ]]; then
  bash tests/windows/parity.sh "$linux_build/tools/dispatch" "$windows_build" "$wine" "$work/parity" > "$work/parity.out"
  rc=$?
  calls=$(grep -c . tests/windows/parity_calls.jsonl)
  same=$(grep -c '^same: ' "$work/parity.out")
  differs=$(grep -c '^differs: ' "$work/parity.out")
  grep -A2 '^differs: ' "$work/parity.out"
  ((rc == 0)) || broken "the parity check exited $rc"
  ((same + differs == calls)) || broken "the parity check answered $((same + differs)) of $calls calls"
  passed=$((passed + same)); failed=$((failed + differs))
  echo "dispatch parity: $same same, $differs differ"
else
  broken "no Linux build of tools/dispatch for the parity check (bash scripts/build.sh)"
fi
finish
