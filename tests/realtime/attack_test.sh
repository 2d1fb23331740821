#!/usr/bin/env bash
# Hostile traffic against a real zorvanes-realtime on loopback while two honest rooms
# ping it: a fragment bomb, a junk flood, a flood of half-open CONNECTs from one address.
# Checks generous bounds only (the victims keep answering, RSS stays under 64 MB, another
# address still connects); the figures are printed for the report. Bounded: about 25 s.
#   attack_test.sh <zorvanes-realtime> <zorvanes-attack>   (env: JUNK_RATE, JUNK_SECONDS)
set -euo pipefail
server_bin=$1
attack_bin=$2
junk_rate=${JUNK_RATE:-190000}
junk_seconds=${JUNK_SECONDS:-4}
max_rss_kb=$((64 * 1024))
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/server.err" 2>/dev/null || true; exit 1; }
rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$server_pid/status"; }
alive() { kill -0 "$server_pid" 2>/dev/null; }

# The address-space cap turns runaway allocation into a failed test instead of a slow machine.
(ulimit -v $((1536 * 1024)); exec "$server_bin" --listen 127.0.0.1:0 --run-for 120) >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 50); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^listening [0-9.]*:\([0-9]*\).*/\1/p' "$work/server.out")
[[ -n "$port" ]] || fail "server did not start"
srv=127.0.0.1:$port
echo "server rss at start: $(rss_kb) kB"

run_with_victim() {
  local name=$1; shift
  "$attack_bin" victim --server "$srv" --seconds "$VICTIM_SECONDS" >"$work/victim.out" 2>&1 &
  local victim=$!
  sleep 1.5
  "$@" >"$work/attack.out" 2>&1 || true
  local peak
  peak=$(rss_kb)
  wait "$victim" || true
  alive || fail "$name: the server died"
  echo "$name: $(cat "$work/attack.out" | tr '\n' ' ')"
  echo "$name: $(cat "$work/victim.out" | tr '\n' ' ') server_rss_kb=$peak"
  grep -q "alive=4" "$work/victim.out" || fail "$name: a victim was dropped"
  local pings answered
  pings=$(sed -n 's/.*pings=\([0-9]*\).*/\1/p' "$work/victim.out")
  answered=$(sed -n 's/.*answered=\([0-9]*\).*/\1/p' "$work/victim.out")
  ((answered * 10 >= pings * 9)) || fail "$name: victims got only $answered of $pings pings answered"
  ((peak < max_rss_kb)) || fail "$name: server RSS $peak kB"
}

VICTIM_SECONDS=4 run_with_victim fragments "$attack_bin" fragments --server "$srv" --source 127.0.0.50 --count 400
VICTIM_SECONDS=$((junk_seconds + 1)) run_with_victim junk "$attack_bin" junk --server "$srv" --rate "$junk_rate" --seconds "$junk_seconds"
VICTIM_SECONDS=4 run_with_victim connects "$attack_bin" connects --server "$srv" --source 127.0.0.60 --count 4200

# Right after the CONNECT flood: the flooding address is bounded, another still gets in.
"$attack_bin" join --server "$srv" --source 127.0.0.61 --seconds 5 >"$work/join.out" 2>&1 || fail "a second address could not connect: $(cat "$work/join.out")"
echo "connects: $(cat "$work/join.out")"
alive || fail "the server died"
echo "server rss at end: $(rss_kb) kB"
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
grep "datagrams" "$work/server.err" || true
grep -q "bad-fragment [1-9]" "$work/server.err" || fail "no fragment command was filtered"
echo "PASS"
