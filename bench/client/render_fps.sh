#!/usr/bin/env bash
# Frames per second of the client under Xvfb with Mesa's software renderer, one JSON
# summary per scene: "RenderBench" (many meshes and the on-screen controls) and
# "GameScene" (the local match: stadium, goals, ball, both characters, the full HUD; the
# frame also steps both players' apps, a few hundredths of a millisecond), at each quality
# level of ZV_QUALITIES (default "0 2": Low and High; "" runs the device's default).
# FRAMES are timed after ZV_WARMUP untimed ones (default 480: eight seconds of play, by
# when the meshes are built and the ground fog has filled the pitch). ZV_CLIENT_ARGS go to
# the client as they are (e.g. "--fire ..." for weapon effects). ZV_ONLINE=1 plays the
# scene over a zorvanes-realtime of the same build on loopback (started here, on the
# same cores, stopped with the script) instead of the in-process room.
#   bench/client/render_fps.sh [BUILD_DIR] [FRAMES] [SCENE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
frames=${2:-300}
warmup=${ZV_WARMUP:-480}
shift $(($# < 2 ? $# : 2))
scenes=("$@")
((${#scenes[@]})) || scenes=(RenderBench GameScene)
exe="$build/src/app/zorvanes"
[[ -x "$exe" ]] || { echo "build the client first: ninja -C $build zorvanes" >&2; exit 1; }
export LIBGL_ALWAYS_SOFTWARE=1
state=$(mktemp -d)
server_pid=
trap '[[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null; xvfb_stop "$state"; rm -rf "$state"' EXIT
# shellcheck source=/dev/null
source "$root/scripts/services/xvfb.sh"
if [[ -z "${DISPLAY:-}" ]]; then
  eval "$(xvfb_start "$state")"
fi
[[ -n "${DISPLAY:-}" ]] || { echo "no X server" >&2; exit 1; }
read -r -a qualities <<<"${ZV_QUALITIES-0 2}"
read -r -a extra <<<"${ZV_CLIENT_ARGS:-}"
if [[ "${ZV_ONLINE:-0}" == 1 ]]; then
  port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$build/server/realtime/zorvanes-realtime" --listen "127.0.0.1:$port" --run-for 3600 >"$state/server.log" 2>&1 &
  server_pid=$!
  sleep 0.5
  extra+=(--realtime "127.0.0.1:$port")
fi
((${#qualities[@]})) || qualities=("")
for scene in "${scenes[@]}"; do
  for q in "${qualities[@]}"; do
    qarg=()
    [[ -n "$q" ]] && qarg=(--quality "$q")
    out=$("$exe" --no-audio --scene "$scene" "${qarg[@]}" --untimed-frames "$warmup" --frames $((warmup + frames)) \
      --fixed-dt 0.0166667 --width 1280 --height 720 "${extra[@]}")
    echo "${out/\{/\{\"quality\":\"${q:-default}\",}"
  done
done
