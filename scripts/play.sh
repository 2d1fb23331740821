#!/usr/bin/env bash
# Sets up, starts the local servers on loopback (web backend on SQLite under var/, room
# server), then the client in a window: the version check, then the main menu, where a
# new player registers. --local-match instead plays a match against a scripted opponent
# at once; with no display the client plays a 20 s match headless either way. The servers are stopped
# on exit. Other arguments go to the client (e.g. --frames 3600).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZV_BUILD_DIR:-$root/build}
# 20 s of match at 60 frames a second when there is no window to play in.
headless_frames=1200
# Seconds a server may take to start listening.
start_timeout=15

"$root/scripts/setup.sh" "$build" >/dev/null

run=$(mktemp -d)
pids=()
stop_servers() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$run"
}
trap stop_servers EXIT
trap 'exit 130' INT TERM

# start NAME PATTERN CMD...: runs CMD in the background and waits for its "listening"
# line; sets `found` to the first group of the sed PATTERN in it.
start() {
  local name=$1 pattern=$2
  shift 2
  "$@" >"$run/$name.out" 2>"$run/$name.err" &
  local pid=$!
  pids+=("$pid")
  local i
  found=""
  for ((i = 0; i < start_timeout * 10; i++)); do
    found=$(sed -n "s/$pattern/\\1/p" "$run/$name.out" | head -n 1)
    [[ -n "$found" ]] && return 0
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "play: $name did not start:" >&2
  cat "$run/$name.err" >&2
  return 1
}

mkdir -p "$root/var"
# The key only the two servers hold: room tickets and match records are signed with it.
# Made once, kept private; never in the repository and never given to a client.
key="$root/var/server.key"
if [[ ! -s "$key" ]]; then
  (umask 077 && od -An -N32 -tx1 /dev/urandom | tr -d ' \n' > "$key" && echo >> "$key")
fi
chmod 600 "$key"
start web '^listening on \(.*\)$' \
  "$build/server/web/zorvanes-web" --listen 127.0.0.1:0 --db "sqlite:$root/var/zorvanes.db" --log-level warn \
  --server-key-file "$key"
web_url=$found
start realtime '^listening \([0-9.]*:[0-9]*\).*$' "$build/server/realtime/zorvanes-realtime" --listen 127.0.0.1:0 \
  --server-key-file "$key" --backend-url "$web_url"
rt_addr=$found
echo "play: web backend on $web_url, room server on $rt_addr"

start=VideoScene
args=()
for a in "$@"; do
  if [[ "$a" == --local-match ]]; then start=local-match; else args+=("$a"); fi
done
# A local match's two players sign in as any player does (accounts Player1 and Player2 of
# the local database, whose password is kept under var/) and bring their room tickets.
local_match_tickets() {
  local pass_file=$root/var/local-match.pass
  if [[ ! -s "$pass_file" ]]; then
    (umask 077 && od -An -tx1 -N12 /dev/urandom | tr -d ' \n' >"$pass_file")
  fi
  local pass name jar ticket
  pass=$(cat "$pass_file")
  for name in Player1 Player2; do
    jar="$run/$name.cookies"
    curl -fsS -G "$web_url/Zorvanes/WebServices/Register.php" --data-urlencode "Username=$name" \
      --data-urlencode "Password=$pass" --data-urlencode "Email=$name@localhost" >/dev/null
    curl -fsS -c "$jar" -G "$web_url/Zorvanes/WebServices/Login.php" --data-urlencode "Username=$name" \
      --data-urlencode "Password=$pass" >/dev/null
    ticket=$(curl -fsS -b "$jar" "$web_url/Zorvanes/WebServices/RoomTicket.php")
    if [[ "$ticket" != zt1.* ]]; then
      echo "play: $name could not sign in for the local match (an account of that name with another password?)" >&2
      return 1
    fi
    printf -- '--room-ticket\n%s\n' "$ticket"
  done
}

client=("$build/src/app/zorvanes" --start "$start" --web "$web_url" --realtime "$rt_addr")
if [[ "$start" == local-match ]]; then mapfile -t tickets < <(local_match_tickets); client+=("${tickets[@]}"); fi
if [[ -n "${DISPLAY:-}" ]]; then
  "${client[@]}" "${args[@]}"
else
  # The menu needs a window to be played; headless, the servers get a match instead.
  [[ "$start" == local-match ]] || echo "play: no display, so no menu; playing a match headless instead"
  echo "play: playing a ${headless_frames}-frame match headless"
  client=("$build/src/app/zorvanes" --start local-match --web "$web_url" --realtime "$rt_addr")
  mapfile -t tickets < <(local_match_tickets)
  client+=("${tickets[@]}")
  "${client[@]}" --headless --no-audio --frames "$headless_frames" "${args[@]}"
fi
