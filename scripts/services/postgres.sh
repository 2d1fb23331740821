# PostgreSQL for the web backend's tests: a throwaway cluster on 127.0.0.1 with a free
# port, run as an unprivileged user. Sourced by scripts/test-services.sh.
# postgres_start STATE_DIR prints one line, "export ZV_TEST_PG_URL=...", and nothing
# else on stdout; when PostgreSQL cannot start it prints a warning on stderr only.

_pg_warn() { echo "postgres: $*; the PostgreSQL tests will be skipped" >&2; }

_pg_bin() {
  local d
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [[ -x "$d/pg_ctl" && -x "$d/initdb" ]] && { echo "$d"; return 0; }
  done
  return 1
}

# Runs a command as the cluster's owner: ourselves, or "postgres" when we are root
# (the server refuses to run as root).
_pg_as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

postgres_start() {
  local state="$1/postgres" bin data port started="" attempt
  if ! bin=$(_pg_bin); then _pg_warn "no PostgreSQL server binaries found"; return 0; fi
  if [[ $(id -u) -eq 0 ]] && ! id postgres >/dev/null 2>&1; then
    _pg_warn "running as root and there is no 'postgres' user"; return 0
  fi
  mkdir -p "$state"
  # Under /tmp so that the unprivileged owner can reach it whatever the build path.
  if ! data=$(mktemp -d /tmp/zv-pg.XXXXXX); then _pg_warn "cannot make a data folder"; return 0; fi
  echo "$data" >"$state/datadir"
  [[ $(id -u) -eq 0 ]] && chown postgres: "$data"
  if ! _pg_as_owner "$bin/initdb" -D "$data/db" -U zorvanes --auth=trust -E UTF8 --no-sync >"$data/initdb.log" 2>&1; then
    _pg_warn "initdb failed (see $data/initdb.log)"; return 0
  fi
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 40000))
    # Throwaway data: no fsync; many parallel test servers: many connections.
    if _pg_as_owner "$bin/pg_ctl" -D "$data/db" -l "$data/server.log" -w -t 30 \
        -o "-h 127.0.0.1 -p $port -k $data -c fsync=off -c max_connections=400 -c shared_buffers=64MB" \
        start >&2; then
      started=1; break
    fi
  done
  if [[ -z "$started" ]]; then _pg_warn "the server did not start (see $data/server.log)"; return 0; fi
  if ! _pg_as_owner "$bin/pg_isready" -h 127.0.0.1 -p "$port" -t 30 >&2; then
    _pg_warn "the server does not accept connections"; return 0
  fi
  if ! _pg_as_owner "$bin/createdb" -h 127.0.0.1 -p "$port" -U zorvanes zorvanes_test >&2; then
    _pg_warn "createdb failed"; return 0
  fi
  echo "export ZV_TEST_PG_URL=postgresql://zorvanes@127.0.0.1:$port/zorvanes_test"
  return 0
}

postgres_stop() {
  local state="$1/postgres" bin data
  [[ -f "$state/datadir" ]] || return 0
  data=$(cat "$state/datadir")
  if [[ -d "$data/db" ]] && bin=$(_pg_bin); then
    _pg_as_owner "$bin/pg_ctl" -D "$data/db" -m fast -w stop >&2 || true
  fi
  [[ "$data" == /tmp/zv-pg.* ]] && rm -rf "$data"
  rm -f "$state/datadir"
  return 0
}
