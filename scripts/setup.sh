#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds with ninja.
# Usage: scripts/setup.sh [build-dir] [release|checked]
#   release: optimised (the default); checked: debug with AddressSanitizer and
#   UndefinedBehaviorSanitizer, checks that stop at a programmer error, no benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
config=${2:-release}

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done < "$root/scripts/packages.txt"

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

case "$config" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  checked) flags=(-DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON) ;;
  *) echo "setup: unknown configuration '$config' (release or checked)" >&2; exit 2 ;;
esac

jobs=$(nproc)
cmake -S "$root" -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$jobs"
