#!/usr/bin/env bash
# Lobby traffic against stream-only traffic on the same room server build: for one client
# count, a fresh zorvanes-realtime carries first the lobby's road (quick search, bot
# filling by each room's master, ready, countdown, start, then the match streams), then
# a fresh one the streams alone. Prints one line per mode. Loopback only; bounded by
# the load generator's own set-up limit.
#   bench/realtime/lobby.sh [build-dir]   (env: CLIENTS, CONNECT_RATE, SECONDS_PER_STEP)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
server_bin=$build/server/realtime/zorvanes-realtime
loadgen_bin=$build/bench/realtime/zorvanes-loadgen
clients=${CLIENTS:-64}
rate=${CONNECT_RATE:-4}  # arrivals per second: players come one by one, not all at once
seconds=${SECONDS_PER_STEP:-10}
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"$work/bench.key"

for mode in lobby stream; do
  "$server_bin" --listen 127.0.0.1:0 --stats --run-for 400 --server-key-file "$work/bench.key" \
    --game-version zv-loadgen >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 50); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^listening [0-9.]*:\([0-9]*\).*/\1/p' "$work/server.out")
  "$loadgen_bin" --server "127.0.0.1:$port" --mode "$mode" --clients "$clients" --room-size 8 \
    --connect-rate "$rate" --seconds "$seconds" --server-key-file "$work/bench.key" || echo "mode=$mode failed"
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
done
