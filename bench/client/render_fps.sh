#!/usr/bin/env bash
# Frames per second of the client drawing a scene with many meshes and the on-screen
# controls, under Xvfb with Mesa's software renderer. Prints the client's JSON summary.
#   bench/client/render_fps.sh [BUILD_DIR] [FRAMES] [SCENE]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
frames=${2:-300}
scene=${3:-RenderBench}
exe="$build/src/app/zorvanes"
[[ -x "$exe" ]] || { echo "build the client first: ninja -C $build zorvanes" >&2; exit 1; }
export LIBGL_ALWAYS_SOFTWARE=1
state=$(mktemp -d)
trap 'xvfb_stop "$state"; rm -rf "$state"' EXIT
# shellcheck source=/dev/null
source "$root/scripts/services/xvfb.sh"
if [[ -z "${DISPLAY:-}" ]]; then
  eval "$(xvfb_start "$state")"
fi
[[ -n "${DISPLAY:-}" ]] || { echo "no X server" >&2; exit 1; }
# the first frames build meshes and textures; measure a steady run after a short one
"$exe" --no-audio --scene "$scene" --frames 10 --fixed-dt 0.0166667 >/dev/null
"$exe" --no-audio --scene "$scene" --frames "$frames" --fixed-dt 0.0166667 --width 1280 --height 720
