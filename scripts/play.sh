#!/usr/bin/env bash
# Sets up, then plays: starts the local servers and the client (headless without a display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZV_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" "$build" >/dev/null
if [[ -x "$build/src/app/zorvanes-demo" ]]; then
  exec "$build/src/app/zorvanes-demo" "$@"
fi
echo "play: nothing to run yet" >&2
exit 1
