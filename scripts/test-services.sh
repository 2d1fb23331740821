#!/usr/bin/env bash
# start <build>: starts what the tests need and prints the environment for them.
# stop <build>: stops what start started.
set -euo pipefail
cmd=${1:-start}
build=${2:-build}
state="$build/test-services"
mkdir -p "$state"
case "$cmd" in
  start)
    ;;
  stop)
    ;;
esac
