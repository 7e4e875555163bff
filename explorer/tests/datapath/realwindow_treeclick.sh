#!/usr/bin/env bash
# A tree click made during a fill, behind an F5 that reads the tree again,
# on a real X11 display (Xvfb, the xcb platform plugin, real input through
# XTEST). While a table of 600,000 rows is read, F5 on the tree and a click
# on a table's node; meanwhile a table that sorts first is added, so that
# the tree the F5 reads has every table one row lower. The click opens the
# node it named or nothing: the table it opened (the general log tells)
# is the one a click at the same place opens once all is idle, the node
# under the pointer in the tree read again, and the grid shows that
# table's row or still the big table's, never another table's.
#   realwindow_treeclick.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_treeclick.sh BIN_DIR}"
command -v xclip >/dev/null || { echo "missing: xclip (scripts/install-deps.sh installs it)"; exit 1; }
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

rows=600000
sql <<SQL
$(xs_big_table_sql kv_rtree $rows)
CREATE TABLE kv_rtree.t1 (id INT, name VARCHAR(20)); INSERT INTO kv_rtree.t1 VALUES (1, 'only in t1');
CREATE TABLE kv_rtree.t2 (id INT, name VARCHAR(20)); INSERT INTO kv_rtree.t2 VALUES (2, 'only in t2');
CREATE TABLE kv_rtree.t3 (id INT, name VARCHAR(20)); INSERT INTO kv_rtree.t3 VALUES (3, 'only in t3');
CREATE TABLE kv_rtree.t4 (id INT, name VARCHAR(20)); INSERT INTO kv_rtree.t4 VALUES (4, 'only in t4');
$(xs_reader_sql kv_rtree rtree-pw)
SET GLOBAL log_output = 'TABLE';
SET GLOBAL general_log = 1;
TRUNCATE mysql.general_log;
SQL
trap 'sql -e "SET GLOBAL general_log = 0" || true; xs_cleanup' EXIT
# The statements Korvane sent as kv_rtree, in the order sent.
sent() {
  sql -N -e "SELECT argument FROM mysql.general_log
             WHERE command_type = 'Query' AND user_host LIKE 'kv_rtree[%'"
}
# selects_after N: the tables of the SELECTs sent after the first N statements.
selects_after() { sent | tail -n +$(($1 + 1)) | sed -n 's/^SELECT \* FROM `\(.*\)`$/\1/p'; }

xs_start_report kv_rtree rtree-pw

# Places in this window: the tree's rows, 16 px apart (root 48,
# information_schema 64, kv_rtree 80 with its expander at x=31, its tables
# from 96 once open: big, t1, t2, ...), the grid's first row and id column.
db_y=80 expander_x=31 table_x=66 big_y=96 t2_y=128 first_row_y=66 id_x=200
table_box=100x14+40+89

# Open the database with its expander; its tables appear below it.
open_database kv_rtree

# The table added meanwhile, sorting before big: in the tree read again,
# t1 is where t2 was.
sql -e "CREATE TABLE kv_rtree.a_added (id INT, name VARCHAR(20)); INSERT INTO kv_rtree.a_added VALUES (0, 'only in a_added');"
before=$(sent | wc -l)

# A click on big starts the fill; at once, while the rows are read, F5 on
# the tree and a click where t2 is.
xdotool mousemove --window "$main" "$table_x" "$big_y" click 1
xdotool key F5
xdotool mousemove --window "$main" "$table_x" "$t2_y" click 1
# The fill's pop-up still there after the input: the input came while the
# work ran.
shows Form1 || fail "no progress pop-up after F5 and the click: the fill was over before them"
until_gone Form1 120 || fail "the progress pop-up stayed"
sleep 1
[ -z "$(titled Korvane)" ] || fail "a message box after the fill"

sent | tail -n +$((before + 1)) | grep -qx 'SELECT \* FROM `big`' || fail "the click on big sent no SELECT"
big_at=$(sent | grep -nx 'SELECT \* FROM `big`' | tail -1 | cut -d: -f1)
sent | tail -n +$((big_at + 1)) | grep -qix 'show databases' || fail "the F5 did not read the tree again after the fill"
held=$(selects_after "$big_at")
[ "$(printf '%s' "$held" | grep -c . || true)" -le 1 ] || fail "the held click opened more than one table: $held"
got=$(copied_first_row)
echo "the held click opened: ${held:-nothing}; the grid's first row: $got"

# Once idle, a click at the same place: the node under the pointer in the
# tree read again.
after=$(sent | wc -l)
xdotool mousemove --window "$main" "$table_x" "$t2_y" click 1
sleep 1
until_gone Form1 30 || fail "the progress pop-up stayed"
under=$(selects_after "$after")
[ -n "$under" ] || fail "a click on the tree's node at y=$t2_y opened no table"
[ "$under" != t2 ] || fail "the tree read again has t2 where it was: the added table is not in it"
echo "under the pointer in the tree read again: $under"

if [ -n "$held" ]; then
  [ "$held" = "$under" ] || fail "the held click opened $held, not $under, the node it named"
  case "$got" in "${under#t}"$'\t'"only in $under") ;; *) fail "the grid shows '$got', not the row of $under" ;; esac
else
  [ "$got" = $'1\trow 1' ] || fail "the held click opened nothing, but the grid shows '$got', not big's first row"
fi
xs_check_korvane
echo "real window: a held tree click after a held F5 opened the node under the pointer in the tree read again"
