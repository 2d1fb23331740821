#!/usr/bin/env bash
# The health check of zorvanes-web (SQLite, pinned to two cores) while 64 slow clients
# and 5,000 idle sockets hold connections: latency percentiles, then the same without them.
#   bench/web/attack.sh [BUILD_DIR]   ZV_BENCH_SECONDS=20  ZV_BENCH_SERVER_CORES=11,12
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
server="$build/server/web/zorvanes-web"
probe="$build/bench/web/zv-web-attack"
seconds=${ZV_BENCH_SECONDS:-20}
cores=${ZV_BENCH_SERVER_CORES:-11,12}
[[ -x "$server" && -x "$probe" ]] || { echo "build zorvanes-web and zv-web-attack first" >&2; exit 1; }
work=$(mktemp -d /tmp/zv-attack.XXXXXX)
pid=""
cleanup() { [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
taskset -c "$cores" "$server" --listen 127.0.0.1:0 --db "sqlite:$work/db.sqlite" --pwhash-cost min \
  --log-level warn >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q "listening on" "$work/out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^listening on http:\/\/127.0.0.1://p' "$work/out")
[[ -n "$port" ]] || { cat "$work/err" >&2; exit 1; }
echo "under attack:"; "$probe" "$port" 64 5000 "$seconds" || true
echo "quiet:";        "$probe" "$port" 0 0 5 || true
