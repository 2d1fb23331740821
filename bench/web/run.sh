#!/usr/bin/env bash
# Load test of zorvanes-web on loopback: requests per second and p99 latency at 32
# connections for UserDetails, CharacterDetails, GetFriends, TopPlayers, UpdateCurrency and the cheapest reply of the
# same server ("/healthz", the ceiling), on SQLite and on PostgreSQL.
#   bench/web/run.sh [BUILD_DIR]     (ZV_BENCH_SECONDS=5 by default)
# PostgreSQL: uses ZV_TEST_PG_URL when set, otherwise starts a throwaway cluster.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
server="$build/server/web/zorvanes-web"
seconds=${ZV_BENCH_SECONDS:-5}
users=${ZV_BENCH_USERS:-200}
[[ -x "$server" ]] || { echo "build zorvanes-web first ($server)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/zv-bench.XXXXXX)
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

pg_url=${ZV_TEST_PG_URL:-}
if [[ -z "$pg_url" ]]; then
  # shellcheck source=/dev/null
  source "$root/scripts/services/postgres.sh"
  pg_state="$work/services"
  mkdir -p "$pg_state"
  line=$(postgres_start "$pg_state")
  pg_url=${line#export ZV_TEST_PG_URL=}
fi

start_server() {  # db-url
  "$server" --listen 127.0.0.1:0 --db "$1" --pwhash-cost min --log-level warn >"$work/out" 2>"$work/err" &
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

seed() {  # users with varied statistics, then one logged-in player
  local i
  for i in $(seq "$users"); do
    get "Register.php?Username=bench$i&Password=secret1&Email=b$i@example.org&ReferCode=" >/dev/null
  done
  rm -f "$work/jar"
  for i in $(seq 1 7 "$users"); do
    local id
    id=$(get "Login.php?Username=bench$i&Password=secret1")
    get "UpdateScore.php?UserID=$id&Wins=$((i % 2))&Goals=$((i % 13))&MVP=$((i % 3 == 0 ? 1 : 0))&XP=100&Diamonds=1&FirstGoal=0&FastestGoal=0&Hattrick=0&WinningGoal=0&OvertimeGoal=0" >/dev/null
  done
  # a few friends for GetFriends: they ask, the measured player accepts
  local friends=()
  for i in 2 3 4 5 6; do
    rm -f "$work/jar"
    friends+=("$(get "Login.php?Username=bench$i&Password=secret1")")
    get "SendFriendRequest.php?UserID=${friends[-1]}&FriendUsername=bench1" >/dev/null
  done
  rm -f "$work/jar"
  uid=$(get "Login.php?Username=bench1&Password=secret1")
  for i in "${friends[@]}"; do get "AcceptFriendRequest.php?UserID=$uid&FriendID=$i" >/dev/null; done
  cookie=$(awk '$6 == "ZvSession" { print "ZvSession=" $7 }' "$work/jar")
}

measure() {  # label path
  local out rps p99
  out=$(wrk -c32 -t2 -d"${seconds}s" --latency -H "Cookie: $cookie" "$base$2")
  rps=$(awk '/^Requests\/sec:/ { print $2 }' <<<"$out")
  p99=$(awk '$1 == "99%" { print $2 }' <<<"$out")
  if grep -q "Non-2xx" <<<"$out"; then rps="$rps (non-2xx replies!)"; fi
  printf "%-12s %-16s %12s %10s\n" "$backend" "$1" "$rps" "$p99"
}

printf "%-12s %-16s %12s %10s\n" backend endpoint "req/s" "p99"
for backend in sqlite postgresql; do
  if [[ $backend == sqlite ]]; then
    db="sqlite:$work/bench.db"
  else
    [[ -n "$pg_url" ]] || { echo "postgresql: not available, skipped" >&2; continue; }
    schema="bench$$"
    psql "$pg_url" -qc "DROP SCHEMA IF EXISTS $schema CASCADE; CREATE SCHEMA $schema" >/dev/null 2>&1 ||
      /usr/lib/postgresql/15/bin/psql "$pg_url" -qc "CREATE SCHEMA $schema" >/dev/null
    db="$pg_url?options=-csearch_path%3D$schema"
  fi
  start_server "$db"
  seed
  measure "healthz" "/healthz"
  measure "UserDetails" "/Zorvanes/WebServices/UserDetails.php?UserID=$uid"
  measure "CharacterDetails" "/Zorvanes/WebServices/CharacterDetails.php?UserID=$uid"
  measure "GetFriends" "/Zorvanes/WebServices/GetFriends.php?UserID=$uid"
  measure "TopPlayers" "/Zorvanes/WebServices/TopPlayers.php?OrderBy=Goals"
  measure "UpdateCurrency" "/Zorvanes/WebServices/UpdateCurrency.php?UserID=$uid&XP=1&Diamonds=1&Operation=Add"
  stop_server
done
