#!/usr/bin/env bash
# start <build>: starts every service the tests need (one fragment per service in
# scripts/services/*.sh, each defining <name>_start and <name>_stop) and prints the
# environment lines the tests read. stop <build>: stops what start started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmd=${1:-start}
build=$(cd "${2:-$root/build}" && pwd)
state="$build/test-services"
mkdir -p "$state"
for fragment in "$root"/scripts/services/*.sh; do
  [[ -e "$fragment" ]] || continue
  # shellcheck source=/dev/null
  source "$fragment"
  name=$(basename "$fragment" .sh)
  case "$cmd" in
    start) "${name}_start" "$state" ;;
    stop) "${name}_stop" "$state" || true ;;
  esac
done
