#!/usr/bin/env bash
# zorvanes-web against hostile crowds, one honest player beside them (zv-web-crowd), the
# server pinned to its cores and the crowd to others:
#   signups  1,024 registrations kept in flight from 8 addresses for 20 s
#   guesses  1,500 wrong passwords at one account from 50 addresses
#   idle     10,240 sockets that send nothing from 80 addresses (128 each) for 20 s
#   freeze   PostgreSQL's connections ended and its postmaster stopped (SIGSTOP) for 20 s
#   bench/web/crowd.sh [SCENARIO...] [--build BUILD_DIR] [--probe PROBE]
#   ZV_BENCH_SERVER_CORES=11,12,13,14  ZV_BENCH_LOAD_CORES=5,6,7,8  ZV_CROWD_BACKENDS="sqlite postgresql"
# The password hash runs at the server's default cost, as in production.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build"
probe=""
scenarios=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --probe) probe=$2; shift 2 ;;
    *) scenarios+=("$1"); shift ;;
  esac
done
[[ ${#scenarios[@]} -gt 0 ]] || scenarios=(signups guesses idle freeze)
server="$build/server/web/zorvanes-web"
probe=${probe:-$build/bench/web/zv-web-crowd}
server_cores=${ZV_BENCH_SERVER_CORES:-11,12,13,14}
load_cores=${ZV_BENCH_LOAD_CORES:-5,6,7,8}
[[ -x "$server" && -x "$probe" ]] || { echo "build zorvanes-web and zv-web-crowd first" >&2; exit 1; }
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r | head -1)

work=$(mktemp -d /tmp/zv-crowd.XXXXXX)
chmod 755 "$work"
pid=""
pg_state=""
postmaster=""
# shellcheck source=/dev/null
source "$root/scripts/services/postgres.sh"
cleanup() {
  [[ -n "$postmaster" ]] && kill -CONT "$postmaster" 2>/dev/null || true
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  [[ -n "$pg_state" ]] && postgres_stop "$pg_state"
  rm -rf "$work"
}
trap cleanup EXIT

pg_url=""
need_pg() {
  [[ -n "$pg_url" ]] && return 0
  pg_state="$work/services"
  mkdir -p "$pg_state"
  local line
  line=$(taskset -c "$server_cores" bash -c "source '$root/scripts/services/postgres.sh'; postgres_start '$pg_state'")
  pg_url=${line#export ZV_TEST_PG_URL=}
  [[ -n "$pg_url" ]] || { echo "postgresql could not start" >&2; return 1; }
}

schema=0
start_server() {  # backend
  local db
  if [[ $1 == sqlite ]]; then
    db="sqlite:$work/crowd$schema.db"
  else
    need_pg
    "$pgbin/psql" "$pg_url" -qc "CREATE SCHEMA crowd$schema" >/dev/null
    db="$pg_url?options=-csearch_path%3Dcrowd$schema"
  fi
  schema=$((schema + 1))
  taskset -c "$server_cores" "$server" --listen 127.0.0.1:0 --db "$db" --log-level warn >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 200); do
    grep -q "listening on" "$work/out" 2>/dev/null && break
    sleep 0.05
  done
  port=$(sed -n 's/^listening on http:\/\/127.0.0.1://p' "$work/out")
  [[ -n "$port" ]] || { cat "$work/err" >&2; exit 1; }
}

stop_server() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }

crowd() { taskset -c "$load_cores" "$probe" "$port" "$@"; }

for scenario in "${scenarios[@]}"; do
  for backend in ${ZV_CROWD_BACKENDS:-sqlite postgresql}; do
    [[ $scenario == freeze && $backend == sqlite ]] && continue
    echo "== $scenario on $backend"
    start_server "$backend"
    case $scenario in
      signups) crowd signups 1024 8 20 ;;
      guesses) crowd guesses 1500 50 ;;
      idle) crowd idle 10240 80 20 ;;
      freeze)
        crowd health 30 &
        watcher=$!
        sleep 3
        data=$(cat "$pg_state/postgres/datadir")
        postmaster=$(head -1 "$data/db/postmaster.pid")
        "$pgbin/psql" "$pg_url" -qAtc "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity
                                       WHERE pid <> pg_backend_pid() AND backend_type = 'client backend'" >/dev/null
        kill -STOP "$postmaster"
        echo "  postmaster $postmaster stopped for 20 s"
        sleep 20
        kill -CONT "$postmaster"
        postmaster=""
        wait "$watcher" || true
        ;;
      *) echo "unknown scenario $scenario" >&2; exit 2 ;;
    esac
    echo "  server errors logged: $(grep -c '\[error\]' "$work/err" || true)"
    stop_server
  done
done
