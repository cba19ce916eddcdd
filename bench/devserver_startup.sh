#!/usr/bin/env bash
# Time from starting the back-end stand-in to its first health answer, next
# to the same for a bare Node HTTP server (the least a Node server takes);
# prints each run, the medians and their ratio last.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${PORT:-4599}
runs=${RUNS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat >"$out/bare.js" <<'JS'
require('node:http').createServer((_, res) => res.end('{"ok":true}')).listen(Number(process.env.PORT), '127.0.0.1');
JS
# Prints the milliseconds from start to the first answer of "$@".
first_answer_ms() {
  local start end pid
  start=$(date +%s%N)
  PORT=$port "$@" >/dev/null 2>&1 &
  pid=$!
  until curl -sf "http://127.0.0.1:$port/api/v1/health" >/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "$* exited" >&2; exit 1; }
    sleep 0.01
  done
  end=$(date +%s%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo $(( (end - start) / 1000000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for i in $(seq "$runs"); do
  s=$(first_answer_ms node devserver/main.js); echo "$s" >>"$out/stand-in"
  b=$(first_answer_ms node "$out/bare.js"); echo "$b" >>"$out/bare"
  echo "run $i: stand-in $s ms, bare Node server $b ms to first health answer"
done
s=$(median <"$out/stand-in")
b=$(median <"$out/bare")
echo "ratio to a bare Node server: stand-in $s ms / bare $b ms = $(awk -v s="$s" -v b="$b" 'BEGIN { printf "%.2f", s / b }')×"
