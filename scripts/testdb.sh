#!/usr/bin/env bash
# The throwaway servers of a test run.
#   testdb.sh setup DIR       a fresh server in DIR with the test account
#   testdb.sh setup-tls DIR   a fresh server in DIR that offers TLS, with the
#                             test account and one that requires TLS (below)
#   testdb.sh cleanup DIR     stop it and remove DIR
# Tests find a server through DIR/port and the account below (testsupport/).
#
# The TLS server's certificates are made here, in DIR/tls: ca.pem, the test
# CA that signed server.pem (for 127.0.0.1), and other-ca.pem, a CA that
# signed nothing the server has. The account that requires TLS is the test
# account's name followed by _tls, with the same password.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cmd=${1:?usage: testdb.sh setup|setup-tls|cleanup DIR}
dir=${2:?usage: testdb.sh setup|setup-tls|cleanup DIR}
user=${KORVANE_TEST_USER:-korvane_test}
pass=${KORVANE_TEST_PASSWORD:-korvane-test-pw}

# A CA (NAME.pem, NAME.key) valid for two days.
make_ca() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Korvane test $1" \
    -keyout "$tls/$1.key" -out "$tls/$1.pem" 2>/dev/null
}

make_certificates() {
  tls=$dir/tls
  mkdir -p "$tls"
  make_ca ca
  make_ca other-ca
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >"$tls/server.ext"
  openssl x509 -req -days 2 -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" \
    -CAcreateserial -extfile "$tls/server.ext" -out "$tls/server.pem" 2>/dev/null
}

fresh() {
  "$here/dbserver.sh" stop "$dir" 2>/dev/null || true
  rm -rf "$dir"
  mkdir -p "$dir"
}

create_test_account() {
  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot <<SQL
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$pass';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$pass';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost' WITH GRANT OPTION;
SQL
}

case $cmd in
  setup)
    fresh
    "$here/dbserver.sh" start "$dir"
    create_test_account
    echo "test server on 127.0.0.1:$(cat "$dir/port")"
    ;;
  setup-tls)
    fresh
    make_certificates
    "$here/dbserver.sh" start "$dir" --innodb-buffer-pool-size=32M \
      --ssl-ca="$dir/tls/ca.pem" --ssl-cert="$dir/tls/server.pem" --ssl-key="$dir/tls/server.key"
    create_test_account
    mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot <<SQL
CREATE USER '${user}_tls'@'127.0.0.1' IDENTIFIED BY '$pass' REQUIRE SSL;
GRANT SELECT ON *.* TO '${user}_tls'@'127.0.0.1';
SQL
    echo "TLS test server on 127.0.0.1:$(cat "$dir/port") ($(mariadb --no-defaults \
      --socket="$dir/mysqld.sock" -uroot -N -e "SELECT @@have_ssl"))"
    ;;
  cleanup)
    "$here/dbserver.sh" stop "$dir"
    rm -rf "$dir"
    ;;
  *) echo "usage: testdb.sh setup|setup-tls|cleanup DIR" >&2; exit 2 ;;
esac
