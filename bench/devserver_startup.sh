#!/usr/bin/env bash
# Time from starting the back-end stand-in to its first health answer.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${PORT:-4599}
runs=${RUNS:-5}
for i in $(seq "$runs"); do
  start=$(date +%s%N)
  PORT=$port node devserver/main.js >/dev/null 2>&1 &
  pid=$!
  until curl -sf "http://127.0.0.1:$port/api/v1/health" >/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "devserver exited"; exit 1; }
    sleep 0.01
  done
  end=$(date +%s%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "run $i: $(( (end - start) / 1000000 )) ms to first health answer"
done
