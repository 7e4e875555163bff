#!/usr/bin/env bash
# The demo data set loads any number of times into the same server and
# leaves the same data: loaded twice, every demo table has the same rows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
port=$(cat "${KORVANE_TESTDB_DIR:?}/port")
sql() { mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$KORVANE_TEST_USER" -p"$KORVANE_TEST_PASSWORD" -N "$@"; }
tables='shop.customers, shop.orders, shop.products, `odd names`.`back``tick`, `odd names`.`semi;colon -- dash`, `odd names`.`café_ñandú_日本`, bigdata.events'
cleanup() { sql -e 'DROP DATABASE IF EXISTS shop; DROP DATABASE IF EXISTS `odd names`; DROP DATABASE IF EXISTS bigdata;'; }
trap cleanup EXIT
cleanup

sql <"$here/../demo-data.sql"
first=$(sql -e "CHECKSUM TABLE $tables EXTENDED")
sql <"$here/../demo-data.sql"
second=$(sql -e "CHECKSUM TABLE $tables EXTENDED")
echo "$first"
[ "$first" = "$second" ] || { echo "FAIL: a second load changed the data:"; echo "$second"; exit 1; }

counts=$(sql -e "SELECT (SELECT COUNT(*) FROM shop.customers), (SELECT COUNT(*) FROM shop.orders),
                        (SELECT COUNT(*) FROM bigdata.events), (SELECT COUNT(*) FROM shop.customers WHERE email IS NULL)")
[ "$counts" = "$(printf '5\t5\t200000\t2')" ] || { echo "FAIL: unexpected row counts: $counts"; exit 1; }
# Texts arrive as the file spells them, four-byte UTF-8 included, whatever
# character set the loading client speaks.
emoji=$(sql -e 'SELECT HEX(word) FROM `odd names`.`café_ñandú_日本` WHERE id = 3')
[ "$emoji" = "$(printf '%s' '🙂 smile' | od -An -tx1 | tr -d ' \n' | tr a-f A-F)" ] ||
  { echo "FAIL: the emoji row holds $emoji"; exit 1; }
echo "demo data: loaded twice, same data"
