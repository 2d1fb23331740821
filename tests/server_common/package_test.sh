#!/usr/bin/env bash
# The servers install as an operator gets them: `cmake --install` of the servers component,
# then the .deb that cpack builds, with its units, examples, post-install script and the
# shared libraries it depends on.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

cmake --install "$build" --component servers --prefix "$work/root" > "$work/install.log"
for f in bin/zorvanes-web bin/zorvanes-realtime lib/systemd/system/zorvanes-web.service \
         lib/systemd/system/zorvanes-realtime@.service share/doc/zorvanes-servers/operations.md \
         share/doc/zorvanes-servers/examples/web.toml share/doc/zorvanes-servers/examples/realtime-1.toml \
         share/doc/zorvanes-servers/examples/haproxy.cfg; do
  [[ -e "$work/root/$f" ]] || fail "cmake --install left out $f"
done
[[ ! -e "$work/root/bin/zorvanes" ]] || fail "the client was installed with the servers"

# The example settings are what the units start with: both servers must take them as they are
# (with a test key in place of the one the package makes).
od -An -N32 -tx1 /dev/urandom | tr -d ' \n' > "$work/test.key"
"$work/root/bin/zorvanes-realtime" --config "$work/root/share/doc/zorvanes-servers/examples/realtime-1.toml" \
  --server-key-file "$work/test.key" --listen 127.0.0.1:0 --run-for 0.2 > "$work/realtime.log" 2>&1 || fail "realtime-1.toml refused: $(cat "$work/realtime.log")"
"$work/root/bin/zorvanes-web" --config "$work/root/share/doc/zorvanes-servers/examples/web.toml" --help > /dev/null \
  || fail "web.toml refused"

(cd "$build" && cpack --config CPackConfig.cmake -B "$work/pkg" > "$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pkg/zorvanes-servers_*.deb 2>/dev/null | head -1)
[[ -n "$deb" ]] || fail "no zorvanes-servers .deb in $(ls "$work/pkg")"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/zorvanes-web ./usr/bin/zorvanes-realtime ./usr/lib/systemd/system/zorvanes-web.service; do
  grep -q " $f\$" <<<"$contents" || fail "the .deb lacks $f"
done
info=$(dpkg-deb -I "$deb")
grep -q "postinst" <<<"$info" || fail "the .deb has no post-install script"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libenet libpq libsodium libsqlite3; do
  grep -q "$lib" <<<"$depends" || fail "the .deb does not depend on $lib (Depends: $depends)"
done
echo "package_test: $(basename "$deb"), $(stat -c %s "$deb") bytes, depends: $depends"
