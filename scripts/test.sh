#!/usr/bin/env bash
# Sets up (packages, build), starts the services the tests need, runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZV_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" "$build"

# Services the tests talk to (PostgreSQL, an X server) are started here and stopped on exit.
services="$root/scripts/test-services.sh"
if [[ -x "$services" ]]; then
  eval "$("$services" start "$build")"
  trap '"$services" stop "$build"' EXIT
fi

cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
