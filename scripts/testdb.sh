#!/usr/bin/env bash
# The throwaway server of a test run.
#   testdb.sh setup DIR     a fresh server in DIR with the test account
#   testdb.sh cleanup DIR   stop it and remove DIR
# Tests find it through DIR/port and the account below (testsupport/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cmd=${1:?usage: testdb.sh setup|cleanup DIR}
dir=${2:?usage: testdb.sh setup|cleanup DIR}

case $cmd in
  setup)
    "$here/dbserver.sh" stop "$dir" 2>/dev/null || true
    rm -rf "$dir"
    "$here/dbserver.sh" start "$dir"
    user=${KORVANE_TEST_USER:-korvane_test}
    pass=${KORVANE_TEST_PASSWORD:-korvane-test-pw}
    mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot <<SQL
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$pass';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$pass';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost' WITH GRANT OPTION;
SQL
    echo "test server on 127.0.0.1:$(cat "$dir/port")"
    ;;
  cleanup)
    "$here/dbserver.sh" stop "$dir"
    rm -rf "$dir"
    ;;
  *) echo "usage: testdb.sh setup|cleanup DIR" >&2; exit 2 ;;
esac
