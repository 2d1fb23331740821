#!/usr/bin/env bash
# Finds how many 8-player rooms one zorvanes-realtime core holds at 20 Hz streams with
# no loss and latency p99 under 50 ms on loopback. Each step starts a fresh server,
# spreads the clients over several load-generator processes, and stops at the first
# step that fails. Bounded: at most STEPS steps of about SECONDS+10 s each.
#   bench/realtime/run.sh [build-dir]   (env: START, STEP, STEPS, SECONDS_PER_STEP, PER_PROC, HZ,
#   PIN_SERVER: a core for the server, PIN_LOADGEN: cores for the load generators,
#   SERVER_BIN, LOADGEN_BIN: other builds' programs; KEYLESS=1 for builds before room tickets)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
server_bin=${SERVER_BIN:-$build/server/realtime/zorvanes-realtime}
loadgen_bin=${LOADGEN_BIN:-$build/bench/realtime/zorvanes-loadgen}
start=${START:-400}
step=${STEP:-400}
steps=${STEPS:-10}
seconds=${SECONDS_PER_STEP:-10}
per_proc=${PER_PROC:-200}
hz=${HZ:-20}
max_p99=50
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The bench's own server key: the load generator signs its clients' tickets with it.
server_args=()
loadgen_args=()
if [[ -z "${KEYLESS:-}" ]]; then
  od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"$work/bench.key"
  server_args=(--server-key-file "$work/bench.key" --game-version zv-loadgen)
  loadgen_args=(--server-key-file "$work/bench.key")
fi

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }

best=""
for ((i = 0; i < steps; i++)); do
  clients=$((start + i * step))
  clients=$(((clients + 7) / 8 * 8))
  ${PIN_SERVER:+taskset -c "$PIN_SERVER"} "$server_bin" --listen 127.0.0.1:0 --stats --run-for $((seconds + 120)) "${server_args[@]}" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 50); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^listening [0-9.]*:\([0-9]*\).*/\1/p' "$work/server.out")
  idle_kb=$(rss_kb "$server_pid")

  procs=$(((clients + per_proc - 1) / per_proc))
  each=$(((clients / procs + 7) / 8 * 8))
  pids=()
  for ((p = 0; p < procs; p++)); do
    n=$each
    if ((p == procs - 1)); then n=$((clients - each * (procs - 1))); fi
    ${PIN_LOADGEN:+taskset -c "$PIN_LOADGEN"} "$loadgen_bin" --server "127.0.0.1:$port" --clients "$n" --hz "$hz" --seconds "$seconds" --warmup 3 \
      --connect-rate 400 --tag "s${i}p${p}" --source-base $((p * (per_proc / 32 + 1))) "${loadgen_args[@]}" \
      >"$work/lg$p.out" 2>"$work/lg$p.err" &
    pids+=($!)
  done
  ok=1
  for pid in "${pids[@]}"; do wait "$pid" || ok=0; done
  loaded_kb=$(rss_kb "$server_pid")
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""

  # One line per process; add clients, rooms and relays, take the worst loss and p99,
  # and the CPU figure of any process (they all sample the same server).
  summary=$(cat "$work"/lg*.out | awk -v idle="$idle_kb" -v loaded="$loaded_kb" '
    { for (f = 1; f <= NF; f++) { split($f, kv, "="); v[kv[1]] = kv[2] }
      gsub("%", "", v["loss"]); gsub("%", "", v["server_cpu"])
      c += v["clients"]; r += v["rooms"]; rel += v["relayed_per_s"]
      if (v["loss"] > loss) loss = v["loss"]; if (v["p99_ms"] > p99) p99 = v["p99_ms"]
      if (v["p50_ms"] > p50) p50 = v["p50_ms"]; cpu = v["server_cpu"]; n++ }
    END { printf "clients=%d rooms=%d relayed_per_s=%d loss=%.3f%% p50_ms=%.2f p99_ms=%.2f server_cpu=%s%% server_rss_mb=%.1f kb_per_room=%.1f procs=%d\n",
          c, r, rel, loss, p50, p99, cpu, loaded / 1024, (loaded - idle) / (r ? r : 1), n }')
  rm -f "$work"/lg*.out
  echo "$summary"
  loss=$(sed -n 's/.*loss=\([0-9.]*\)%.*/\1/p' <<<"$summary")
  p99=$(sed -n 's/.*p99_ms=\([0-9.]*\).*/\1/p' <<<"$summary")
  if ((ok == 0)) || [[ -z "$loss" ]] || awk -v l="$loss" -v p="$p99" -v m="$max_p99" 'BEGIN { exit !(l > 0 || p >= m) }'; then
    cat "$work"/lg*.err 2>/dev/null | sort | uniq -c | head -5 >&2 || true
    echo "step failed at $clients clients"
    break
  fi
  best=$summary
done
echo "held: ${best:-nothing}"
