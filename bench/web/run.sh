#!/usr/bin/env bash
# Load test of zorvanes-web on loopback, the server and its PostgreSQL pinned to two cores
# and the load (wrk, pgbench) to two others: requests per second and p99 at 32 connections
# for "/healthz" (the ceiling), UserDetails, CharacterDetails, GetFriends, TopPlayers and
# UpdateCurrency spread over 64 players, on SQLite and on PostgreSQL; beside them the bare
# engine on the same cores: pgbench -S (single-row selects) and -N (simple updates).
# Beside each rate, the CPU time per request of the server and of PostgreSQL (all its
# processes): steadier than rates when the machine is shared.
#   bench/web/run.sh [BUILD_DIR]
#   ZV_BENCH_SECONDS=5  ZV_BENCH_SERVER_CORES=11,12  ZV_BENCH_LOAD_CORES=13,14
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
server="$build/server/web/zorvanes-web"
seconds=${ZV_BENCH_SECONDS:-5}
users=${ZV_BENCH_USERS:-200}
writers=64
server_cores=${ZV_BENCH_SERVER_CORES:-11,12}
load_cores=${ZV_BENCH_LOAD_CORES:-13,14}
[[ -x "$server" ]] || { echo "build zorvanes-web first ($server)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 1; }
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r | head -1)

work=$(mktemp -d /tmp/zv-bench.XXXXXX)
chmod 755 "$work"
pid=""
pg_state=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  if [[ -n "$pg_state" ]]; then
    # shellcheck source=/dev/null
    source "$root/scripts/services/postgres.sh"
    postgres_stop "$pg_state"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A cluster of our own, started on the server's cores (its processes inherit them).
# shellcheck source=/dev/null
source "$root/scripts/services/postgres.sh"
pg_state="$work/services"
mkdir -p "$pg_state"
line=$(taskset -c "$server_cores" bash -c "source '$root/scripts/services/postgres.sh'; postgres_start '$pg_state'")
pg_url=${line#export ZV_TEST_PG_URL=}
[[ -n "$pg_url" ]] || echo "postgresql: could not start; its rows are skipped" >&2

start_server() {  # db-url
  taskset -c "$server_cores" "$server" --listen 127.0.0.1:0 --db "$1" --pwhash-cost min --log-level warn \
    --io-threads ${ZV_BENCH_IO_THREADS:-2} --logins-per-minute 1000000 ${ZV_BENCH_SERVER_ARGS:-} >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$work/out" 2>/dev/null && break
    sleep 0.05
  done
  base=$(sed -n 's/^listening on //p' "$work/out")
  [[ -n "$base" ]] || { cat "$work/err" >&2; exit 1; }
}

stop_server() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }

get() { curl -sS -b "$work/jar" -c "$work/jar" "$base/Zorvanes/WebServices/$1"; }
jar_cookie() { awk '$6 == "ZvSession" { print "ZvSession=" $7 }' "$work/jar"; }

seed() {  # users with varied statistics, one measured player with friends, 64 writers
  local i id
  for i in $(seq "$users"); do
    get "Register.php?Username=bench$i&Password=secret1&Email=b$i@example.org&ReferCode=" >/dev/null
  done
  for i in $(seq 1 7 "$users"); do
    rm -f "$work/jar"
    id=$(get "Login.php?Username=bench$i&Password=secret1")
    get "UpdateScore.php?UserID=$id&Wins=$((i % 2))&Goals=$((i % 13))&MVP=$((i % 3 == 0 ? 1 : 0))&XP=100&Diamonds=1&FirstGoal=0&FastestGoal=0&Hattrick=0&WinningGoal=0&OvertimeGoal=0" >/dev/null
  done
  local friends=()
  for i in 2 3 4 5 6; do
    rm -f "$work/jar"
    friends+=("$(get "Login.php?Username=bench$i&Password=secret1")")
    get "SendFriendRequest.php?UserID=${friends[-1]}&FriendUsername=bench1" >/dev/null
  done
  rm -f "$work/jar"
  uid=$(get "Login.php?Username=bench1&Password=secret1")
  for i in "${friends[@]}"; do get "AcceptFriendRequest.php?UserID=$uid&FriendID=$i" >/dev/null; done
  cookie=$(jar_cookie)
  # The write spreads over 64 players, each with its own session.
  {
    echo "local users = {"
    for i in $(seq 1 "$writers"); do
      rm -f "$work/jar"
      id=$(get "Login.php?Username=bench$i&Password=secret1")
      # A purse to pay from: the currency update adds only rewards, so the write is a payment.
      get "UpdateScore.php?UserID=$id&Wins=0&Goals=0&MVP=0&XP=1000000000&Diamonds=0&FirstGoal=0&FastestGoal=0&Hattrick=0&WinningGoal=0&OvertimeGoal=0" >/dev/null
      echo "  {\"$id\", \"$(jar_cookie)\"},"
    done
    echo "}"
    cat <<'EOF'
local n = 0
request = function()
  n = n + 1
  local u = users[n % #users + 1]
  return wrk.format("GET", "/Zorvanes/WebServices/UpdateCurrency.php?UserID=" .. u[1] ..
                    "&XP=1&Diamonds=0&Operation=Sub", {Cookie = u[2]})
end
EOF
  } >"$work/writers.lua"
}

row() { printf "%-12s %-22s %12s %10s %8s %9s %9s\n" "$@"; }

# CPU clock ticks used so far by a process (all its threads).
ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# By the whole cluster: the postmaster, its live children and the children it has reaped.
pg_ticks() {
  local data pm t c
  [[ -n "$pg_url" && -f "$pg_state/postgres/datadir" ]] || { echo 0; return; }
  data=$(cat "$pg_state/postgres/datadir")
  pm=$(head -1 "$data/db/postmaster.pid" 2>/dev/null) || { echo 0; return; }
  t=$(awk '{ print $14 + $15 + $16 + $17 }' "/proc/$pm/stat")
  for c in $(cat /proc/"$pm"/task/*/children 2>/dev/null); do t=$((t + $(ticks_of "$c"))); done
  echo "$t"
}
hz=$(getconf CLK_TCK)
per_request() { awk -v t="$1" -v n="$2" -v hz="$hz" 'BEGIN { if (n > 0) printf "%.0f", t * 1e6 / hz / n; else print "-" }'; }

wrk_run() {  # label args...
  local label=$1 out rps p99 n s0 p0
  shift
  s0=$(ticks_of "$pid")
  p0=$(pg_ticks)
  out=$(taskset -c "$load_cores" wrk -c32 -t2 -d"${seconds}s" --latency "$@")
  rps=$(awk '/^Requests\/sec:/ { printf "%.0f", $2 }' <<<"$out")
  n=$(awk '/requests in/ { print $1 }' <<<"$out")
  p99=$(awk '$1 == "99%" { print $2 }' <<<"$out")
  if grep -q "Non-2xx" <<<"$out"; then p99="$p99 (non-2xx!)"; fi
  [[ $label == healthz ]] && ceiling=$rps
  row "$backend" "$label" "$rps" "$p99" "$(awk -v a="$rps" -v b="$ceiling" 'BEGIN { printf "%.2f", a / b }')" \
    "$(per_request $(($(ticks_of "$pid") - s0)) "$n")" "$([[ $backend == postgresql ]] && per_request $(($(pg_ticks) - p0)) "$n" || echo -)"
  results["$backend/$label"]=$rps
}

declare -A results
row backend endpoint "req/s" p99 "/ceil" "server µs" "pg µs"
for backend in ${ZV_BENCH_BACKENDS:-sqlite postgresql}; do
  if [[ $backend == sqlite ]]; then
    db="sqlite:$work/bench.db"
  else
    [[ -n "$pg_url" ]] || continue
    "$pgbin/psql" "$pg_url" -qc "CREATE SCHEMA bench" >/dev/null
    db="$pg_url?options=-csearch_path%3Dbench"
  fi
  start_server "$db"
  seed
  wrk_run healthz "$base/healthz"
  wrk_run UserDetails -H "Cookie: $cookie" "$base/Zorvanes/WebServices/UserDetails.php?UserID=$uid"
  wrk_run CharacterDetails -H "Cookie: $cookie" "$base/Zorvanes/WebServices/CharacterDetails.php?UserID=$uid"
  wrk_run GetFriends -H "Cookie: $cookie" "$base/Zorvanes/WebServices/GetFriends.php?UserID=$uid"
  wrk_run TopPlayers "$base/Zorvanes/WebServices/TopPlayers.php?OrderBy=Goals"
  wrk_run "UpdateCurrency(64)" -s "$work/writers.lua" "$base"
  stop_server
done

if [[ -n "$pg_url" ]]; then
  pgb_url="${pg_url%/*}/pgbench"
  "$pgbin/psql" "$pg_url" -qc "CREATE DATABASE pgbench" >/dev/null
  "$pgbin/pgbench" -i -q -s 10 "$pgb_url" >/dev/null 2>&1
  for mode in S N; do
    p0=$(pg_ticks)
    out=$(taskset -c "$load_cores" "$pgbin/pgbench" -"$mode" -M prepared -c 32 -j 2 -T "$seconds" "$pgb_url" 2>/dev/null)
    tps=$(awk '/^tps = / { printf "%.0f", $3 }' <<<"$out")
    sleep 1  # until the postmaster has reaped the ended backends and counts their time
    n=$(awk '/number of transactions actually processed/ { split($NF, a, "/"); print a[1] }' <<<"$out")
    row "pgbench" "-$mode" "$tps" "" "" "-" "$(per_request $(($(pg_ticks) - p0)) "$n")"
    results["pgbench/-$mode"]=$tps
  done
  echo
  echo "PostgreSQL reads / pgbench -S, UpdateCurrency / pgbench -N:"
  for e in UserDetails CharacterDetails GetFriends TopPlayers; do
    awk -v e="$e" -v a="${results[postgresql/$e]:-0}" -v b="${results[pgbench/-S]}" \
      'BEGIN { printf "  %-18s %.2f\n", e, a / b }'
  done
  awk -v a="${results[postgresql/UpdateCurrency(64)]:-0}" -v b="${results[pgbench/-N]}" \
    'BEGIN { printf "  %-18s %.2f\n", "UpdateCurrency", a / b }'
fi
