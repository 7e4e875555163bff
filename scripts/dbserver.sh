#!/usr/bin/env bash
# A private MariaDB server in a folder of its own, on 127.0.0.1 only.
#
#   dbserver.sh start DIR [OPTION...]
#                           start (creating the data folder on first use);
#                           prints nothing, writes DIR/port; OPTIONs go to
#                           mariadbd as they are (TLS certificates, say)
#   dbserver.sh stop DIR    stop it, if it runs
#   dbserver.sh status DIR  exit 0 when it runs and answers
#
# The server runs as the calling user, listens on a free port on the
# loopback address and on DIR/mysqld.sock, and keeps its log in DIR/error.log.
set -euo pipefail

cmd=${1:?usage: dbserver.sh start|stop|status DIR}
dir=${2:?usage: dbserver.sh start|stop|status DIR}
shift 2
extra=("$@")
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"

admin() { mariadb-admin --no-defaults --socket="$sock" -uroot "$@"; }

running() { [ -S "$sock" ] && admin --connect-timeout=2 ping >/dev/null 2>&1; }

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() {
  local port
  # A restarted server keeps its port while it is free, so that clients
  # that know the port find it again.
  if [ -s "$dir/port" ] && port_free "$(cat "$dir/port")"; then cat "$dir/port"; return 0; fi
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 40000))
    # A port that refuses a connection on the loopback address is free.
    if port_free "$port"; then echo "$port"; return 0; fi
  done
  echo "no free port found" >&2; return 1
}

start() {
  if running; then return 0; fi
  # A temp folder of its own: servers sharing /tmp clash on temp-table names.
  mkdir -p "$dir/tmp"
  if [ ! -d "$dir/data/mysql" ]; then
    rm -rf "$dir/data"
    mkdir -p "$dir/data"
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --auth-root-authentication-method=socket --auth-root-socket-user="$(id -un)" \
      --skip-test-db --skip-name-resolve >"$dir/install.log" 2>&1 \
      || { cat "$dir/install.log" >&2; return 1; }
  fi
  local port user
  user=$(id -un)
  for attempt in 1 2 3; do
    port=$(free_port)
    rm -f "$sock"
    # setsid and closed descriptors: the server outlives this script and
    # holds none of its caller's pipes open.
    setsid mariadbd --no-defaults --user="$user" --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --bind-address=127.0.0.1 --port="$port" --socket="$sock" --pid-file="$pidfile" \
      --log-error="$dir/error.log" --skip-name-resolve --skip-log-bin \
      --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=0 \
      --max-allowed-packet=64M "${extra[@]}" </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 150); do
      if running; then echo "$port" >"$dir/port"; return 0; fi
      kill -0 $! 2>/dev/null || break
      sleep 0.2
    done
    kill $! 2>/dev/null || true
  done
  echo "the MariaDB server in $dir did not start; see $dir/error.log" >&2
  tail -n 20 "$dir/error.log" >&2 || true
  return 1
}

stop() {
  if running; then admin shutdown >/dev/null 2>&1 || true; fi
  if [ -f "$pidfile" ]; then
    local pid; pid=$(cat "$pidfile")
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$pidfile"
  fi
}

case $cmd in
  start) start ;;
  stop) stop ;;
  status) running ;;
  *) echo "usage: dbserver.sh start|stop|status DIR" >&2; exit 2 ;;
esac
