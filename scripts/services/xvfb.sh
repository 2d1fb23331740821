# X server for the client's window tests: xvfb_start STATE_DIR prints "export DISPLAY=:N"
# on stdout once the server answers (nothing when it cannot start); xvfb_stop STATE_DIR
# ends the server it started.

xvfb_start() {
  local state=$1
  command -v Xvfb >/dev/null 2>&1 || { echo "xvfb: Xvfb not installed; window tests will skip" >&2; return 0; }
  mkdir -p "$state"
  local n
  for n in $(seq 90 130); do
    # a display is taken when its lock file or socket exists
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp -noreset >"$state/xvfb.log" 2>&1 &
    local pid=$!
    local i
    for i in $(seq 1 50); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if [[ -e /tmp/.X11-unix/X$n ]] && { ! command -v xdpyinfo >/dev/null 2>&1 || DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; }; then
        echo "$pid" >"$state/xvfb.pid"
        echo "export DISPLAY=:$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
  done
  echo "xvfb: could not start an X server; window tests will skip" >&2
  return 0
}

xvfb_stop() {
  local state=$1
  [[ -f "$state/xvfb.pid" ]] || return 0
  local pid
  pid=$(cat "$state/xvfb.pid")
  kill "$pid" 2>/dev/null || true
  rm -f "$state/xvfb.pid"
}
