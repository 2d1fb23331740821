#!/usr/bin/env bash
# Hostile traffic against a real zorvanes-realtime on loopback while two honest rooms ping
# it every 50 ms: raw datagram floods, then what a hostile client with tickets of its own
# (the test key) does, spread over 250 loopback addresses where the attack spreads. Each
# attack gets a fresh server under a 1.5 GB address-space limit. Checks that the server
# lives, the victims stay connected with every ping answered and p99 under 100 ms, the
# server's RSS stays under 256 MB throughout, and what each attack was after is refused;
# prints the figures for the report. Bounded: about two minutes.
#   attack_test.sh <zorvanes-realtime> <zorvanes-attack>
#   env: ATTACK_SCALE=full for the sizes of the original reports (several minutes);
#        LEGACY=1 for a server before tickets (figures only, no checks); JUNK_RATE
set -euo pipefail
server_bin=$1
attack_bin=$2
full=0
[[ "${ATTACK_SCALE:-}" == full ]] && full=1
legacy=${LEGACY:-}
junk_rate=${JUNK_RATE:-150000}
max_rss_kb=$((256 * 1024))
max_p99_ms=100
work=$(mktemp -d)
server_pid=""
sampler_pid=""
failures=0
stop_server() {
  if [[ -n "$sampler_pid" ]]; then kill "$sampler_pid" 2>/dev/null || true; wait "$sampler_pid" 2>/dev/null || true; sampler_pid=""; fi
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; server_pid=""; fi
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
alive() { kill -0 "$server_pid" 2>/dev/null; }

key_args=()
if [[ -z "$legacy" ]]; then
  od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"$work/test.key"
  key_args=(--server-key-file "$work/test.key")
fi

# A fresh server; its peak RSS is sampled every 50 ms into $work/peak.
start_server() {
  launch_server || { stop_server; launch_server; } || { cat "$work/server.out" "$work/server.err"; echo "FAIL: server did not start"; exit 1; }
  echo 0 >"$work/peak"
  (
    peak=0
    while kill -0 "$server_pid" 2>/dev/null; do
      rss=$(awk '/VmRSS/ {print $2}' "/proc/$server_pid/status" 2>/dev/null || echo 0)
      if ((rss > peak)); then peak=$rss; echo "$peak" >"$work/peak"; fi
      sleep 0.05
    done
  ) &
  sampler_pid=$!
}
launch_server() {
  local args=(--listen 127.0.0.1:0 --run-for 600 "${key_args[@]}")
  [[ -z "$legacy" ]] && args+=(--game-version zv-victim)
  # The address-space cap turns runaway allocation into a failed test instead of a slow machine.
  (ulimit -v $((1536 * 1024)); exec "$server_bin" "${args[@]}") >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 150); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^listening [0-9.]*:\([0-9]*\).*/\1/p' "$work/server.out")
  [[ -n "$port" ]] || return 1
  srv=127.0.0.1:$port
}

attack() { "$attack_bin" "$@" --server "$srv" "${key_args[@]}"; }

# run NAME VICTIM_SECONDS ATTACK-ARGS...: a fresh server, the victims, the attack; then the checks.
run() {
  local name=$1 seconds=$2
  shift 2
  start_server
  attack victim --seconds "$seconds" >"$work/victim.out" 2>&1 &
  local victim=$!
  sleep 1.5
  attack "$@" >"$work/attack.out" 2>&1 || true
  wait "$victim" || true
  local peak
  peak=$(cat "$work/peak")
  echo "$name: $(tr '\n' ' ' <"$work/attack.out")"
  echo "$name: $(tr '\n' ' ' <"$work/victim.out") server_rss_peak_kb=$peak"
  if ! alive; then
    fail "$name: the server died: $(tail -c 300 "$work/server.err")"
    server_pid=""
    stop_server
    return
  fi
  [[ -n "$legacy" ]] && return
  grep -q "alive=4" "$work/victim.out" || fail "$name: a victim was dropped"
  local pings answered p99
  pings=$(sed -n 's/.*pings=\([0-9]*\).*/\1/p' "$work/victim.out")
  answered=$(sed -n 's/.*answered=\([0-9]*\).*/\1/p' "$work/victim.out")
  p99=$(sed -n 's/.*p99_ms=\([0-9.]*\).*/\1/p' "$work/victim.out")
  [[ -n "$pings" && "$pings" == "$answered" ]] || fail "$name: victims got $answered of $pings pings answered"
  awk -v p="${p99:-1e9}" -v m="$max_p99_ms" 'BEGIN { exit !(p < m) }' || fail "$name: victims' p99 $p99 ms"
  ((peak < max_rss_kb)) || fail "$name: server RSS $peak kB"
}

# what NAME PATTERN: the attack's output must show PATTERN (what it was after was refused).
expect() { [[ -n "$legacy" ]] || grep -Eq "$2" "$work/attack.out" || fail "$1: expected /$2/ in: $(cat "$work/attack.out")"; }
# after NAME ATTACK-ARGS...: a follow-up on the same server (fresh players, a browser).
after() {
  local name=$1
  shift
  attack "$@" >"$work/after.out" 2>&1 || { [[ -n "$legacy" ]] || fail "$name: $(cat "$work/after.out")"; }
  echo "$name: $(tr '\n' ' ' <"$work/after.out")"
}
# summary: the server's counters, printed when it stops.
summary() {
  stop_server
  grep "refusals\|hello time-outs" "$work/server.err" | sed "s/^/$1: /" || true
}

if ((full)); then spread_connects=1000 silent_addresses=126 store_players=8 store_bytes=2097152 version_hellos=62887
else spread_connects=250 silent_addresses=126 store_players=1 store_bytes=1048576 version_hellos=4000; fi

# Raw datagrams: the filter's ground.
run fragments 4 fragments --source 127.0.0.50 --count 400
summary fragments
run junk 5 junk --rate "$junk_rate" --seconds 4
summary junk

# Half-open CONNECTs from spread addresses at the per-address rate: no cookie, no slot.
run halfopen 6 halfopen --addresses "$spread_connects" --rate 20 --seconds 4
after halfopen join --count 5 --seconds 5
summary halfopen
# Connections that never say Hello hold a slot for two seconds, a few per address.
run silent 7 silent --addresses "$silent_addresses" --per-address 32 --seconds 5
after silent join --count 16 --seconds 5
summary silent

# Players with tickets of their own.
run joinleave 6 joinleave --count 12 --seconds 3
expect joinleave "peers=12"
summary joinleave
run store 9 store --addresses 250 --per-address "$store_players" --bytes "$store_bytes"
expect store "refused_players=[1-9].*room store is full"
summary store
run versions 8 versions --addresses 250 --count "$version_hellos" --seconds 6
summary versions
hellos=$(sed -n 's/.*hellos=\([0-9]*\).*/\1/p' "$work/attack.out")
[[ -n "$legacy" ]] || grep -q "unserved-version ${hellos:-x}\b" "$work/server.err" ||
  fail "versions: not every one of ${hellos:-?} Hellos was refused: $(grep refusals "$work/server.err")"
run rooms 6 rooms --addresses 50 --per-address 2 --count 20
expect rooms "refused=[1-9].*as many rooms alive as a player may"
summary rooms
# A 12 KB lobby property is refused; 900 bytes is allowed, and 400 rooms of it outgrow a page.
run roomlist 6 roomlist --count 400 --bytes 12000
expect roomlist "browser_saw=0 "
summary roomlist
run roomlist 8 roomlist --count 400 --bytes 900
expect roomlist "browser_saw=400 "
summary roomlist
run replay 8 replay --bytes 8000000 --seconds 5
# A replay burst of 8 MB and 1 MB a second after it: far below what rejoining asks for.
replay_out=$(sed -n 's/.*bytes_out=\([0-9]*\).*/\1/p' "$work/attack.out")
[[ -n "$legacy" ]] || ((${replay_out:-99999999999} < 16000000)) || fail "replay: $replay_out bytes out"
summary replay
run friends 4 friends
expect friends "amplification=[0-1]\."
summary friends

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "PASS"
