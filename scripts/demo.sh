#!/usr/bin/env bash
# The local demo server.
#   demo.sh start   start it (created and loaded with the demo data on first
#                   use; reused afterwards) and print "PORT PASSWORD-FILE"
#   demo.sh stop    stop it
#   demo.sh load    load the demo data again into the running server (no-op
#                   for what is there already)
# It lives in ${XDG_DATA_HOME:-~/.local/share}/Korvane/demo-server and
# listens on 127.0.0.1 only. Its root account over TCP has a random
# password made on first start and kept in that folder (mode 600).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${KORVANE_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Korvane/demo-server}
pwfile="$dir/root-password"

sql() { mariadb --no-defaults --default-character-set=utf8mb4 --socket="$dir/mysqld.sock" -uroot "$@"; }

case ${1:-} in
  start)
    mkdir -p "$dir"
    "$here/dbserver.sh" start "$dir"
    if [ ! -s "$pwfile" ]; then
      (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$pwfile")
      pw=$(cat "$pwfile")
      sql -e "CREATE USER IF NOT EXISTS 'root'@'127.0.0.1' IDENTIFIED BY '$pw';
              GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;"
    fi
    sql <"$here/demo-data.sql"
    echo "$(cat "$dir/port") $pwfile"
    ;;
  load) sql <"$here/demo-data.sql" ;;
  stop) "$here/dbserver.sh" stop "$dir" ;;
  *) echo "usage: demo.sh start|stop|load" >&2; exit 2 ;;
esac
