#!/usr/bin/env bash
# Sets up (packages, builds), starts the services the tests need, runs every test: first
# in the release build, then in the checked build (sanitizers and fatal checks).
#   ZV_BUILD_DIR          release build folder (build/)
#   ZV_CHECKED_BUILD_DIR  checked build folder (build-asan/)
#   ZV_CONFIGS            which to run, "release checked" unless set
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release=${ZV_BUILD_DIR:-$root/build}
checked=${ZV_CHECKED_BUILD_DIR:-$root/build-asan}
configs=${ZV_CONFIGS:-release checked}

declare -A dirs=([release]="$release" [checked]="$checked")
for config in $configs; do
  [[ -n "${dirs[$config]:-}" ]] || { echo "test: unknown configuration '$config'" >&2; exit 2; }
  start=$SECONDS
  "$root/scripts/setup.sh" "${dirs[$config]}" "$config"
  echo "test: $config build took $((SECONDS - start)) s"
done

# Services the tests talk to (PostgreSQL, an X server) are started here and stopped on exit.
first=${dirs[${configs%% *}]}
services="$root/scripts/test-services.sh"
if [[ -x "$services" ]]; then
  eval "$("$services" start "$first")"
  trap '"$services" stop "$first"' EXIT
fi

failed=()
for config in $configs; do
  start=$SECONDS
  (cd "${dirs[$config]}" && ctest --output-on-failure -j "$(nproc)" --timeout 600) || failed+=("$config")
  echo "test: $config tests took $((SECONDS - start)) s"
done
if ((${#failed[@]})); then
  echo "test: failures in: ${failed[*]}" >&2
  exit 1
fi
