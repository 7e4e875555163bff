#!/usr/bin/env bash
# Reconnect on a real X11 display (Xvfb, the xcb platform plugin, real input
# through XTEST), against a server that really went away: logged on, a
# click on a table shows its first row; the run's test server is then
# stopped and started again (same folder, same port, same data and
# accounts) under the logged-on Korvane. A click on the table now gives an
# empty grid, no message box, and the tree's root is marked. Ctrl+R in
# the main window logs on again; a click on the table shows the first row
# again: copied to the clipboard and seen on screen (the grid's pixels
# match the first load's, not the empty grid's).
#   realwindow_reconnect.sh BIN_DIR
# The test server is running again when this script ends, whatever
# happened (short of SIGKILL): the other tests use it. While it is down (a
# few seconds) no other test can reach it, so this test should not run
# beside others (RUN_SERIAL). It is the plain server of testdb.sh setup:
# dbserver.sh starts it again without extra options, in the same folder,
# on the same port.
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_reconnect.sh BIN_DIR}"
command -v xclip >/dev/null || { echo "missing: xclip (scripts/install-deps.sh installs it)"; exit 1; }
command -v compare >/dev/null || { echo "missing: compare (imagemagick)"; exit 1; }
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

dbserver=$(cd "$(dirname "$0")/../../../scripts" && pwd)/dbserver.sh
[ -x "$dbserver" ] || { echo "missing: $dbserver"; exit 1; }
# The server up again, whatever ended the script; then xsession's cleanup.
restore_server() {
  if ! "$dbserver" status "$KORVANE_TESTDB_DIR"; then
    echo "starting the test server again (it was left stopped)"
    "$dbserver" start "$KORVANE_TESTDB_DIR" || echo "WARNING: the test server in $KORVANE_TESTDB_DIR did not start again"
  fi
}
trap 'restore_server; xs_cleanup' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# A first row that shows up nowhere else, then 30 plain ones.
first_row=$(printf '4711\tKv first row, kept across a restart')
sql <<'SQL'
DROP DATABASE IF EXISTS kv_rrecon;
CREATE DATABASE kv_rrecon;
CREATE TABLE kv_rrecon.t (id INT, name VARCHAR(60)) ENGINE=Aria;
INSERT INTO kv_rrecon.t VALUES (4711, 'Kv first row, kept across a restart');
INSERT INTO kv_rrecon.t SELECT seq, CONCAT('row ', seq) FROM kv_rrecon.seq_1_to_30;
DROP USER IF EXISTS 'kv_rrecon'@'127.0.0.1';
CREATE USER 'kv_rrecon'@'127.0.0.1' IDENTIFIED BY 'rrecon-pw';
GRANT SELECT ON kv_rrecon.* TO 'kv_rrecon'@'127.0.0.1';
SQL
[ "$(sql -N -e "SELECT id, name FROM kv_rrecon.t LIMIT 1")" = "$first_row" ] || fail "the table does not start with the recognisable row"

xs_start_report kv_rrecon rrecon-pw

# Places in this window: the tree's rows, 16 px apart (root 48,
# information_schema 64, kv_rrecon 80 with its expander at x=31, its table
# 96 once open), the root's row, the grid's first row and id column, the
# grid's body.
db_y=80 expander_x=31 table_x=66 table_y=96 first_row_y=66 id_x=200
root_box=170x16+2+40
table_box=100x14+40+89
grid_box=600x520+180+42
# other_windows: Korvane's visible windows besides the main window (a
# message box, the progress pop-up), menus included.
other_windows() {
  local id ids
  ids=$(xdotool search --onlyvisible --pid "$korvane" 2>/dev/null || true)
  for id in $ids; do
    [ "$id" = "$main" ] || echo "$id $(xdotool getwindowname "$id" 2>/dev/null)"
  done
}
# selected_row_y SHOT: the middle of the tree's selected row (the
# selection's blue) in that shot; nothing when no row is selected. The
# marked root is taller than a plain one: the rows below it move down.
selected_row_y() {
  convert "$work/$1.png" -crop 1x530+120+40 +repage txt:- |
    awk -F'[(),:]+' '/^0,/ { if ($4 < 100 && $6 > 150 && $6 - $4 > 80) { if (first == "") first = $2; last = $2 } }
                     END { if (first != "") print 40 + int((first + last) / 2) }'
}
# click_table NAME: a click on the table's node (where the tree shows it
# selected, else its place in an unmarked tree); waits for the fill (the
# progress pop-up gone) and a moment more, then shoots the window as NAME.
click_table() {
  local y
  shot "$1-before"
  y=$(selected_row_y "$1-before")
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" "$table_x" "${y:-$table_y}" click 1
  sleep 0.5
  until_gone Form1 30 || fail "the progress pop-up stayed"
  sleep 0.5
  shot "$1"
}

# Open the database with its expander; its table appears below it.
shot tree
open_database kv_rrecon

# 1. Logged on: the click shows the first row.
click_table loaded
y=$(selected_row_y loaded)
[ -n "$y" ] && [ $((y - table_y)) -le 3 ] && [ $((table_y - y)) -le 3 ] || fail "the table's node is not selected after a click on it (selected row at y=${y:-none})"
[ "$(colours loaded "$grid_box")" -ge 8 ] || fail "the grid shows no rows after the first click on the table"
got=$(copied_first_row)
[ "$got" = "$first_row" ] || fail "the grid's first row copies as '$got', not '$first_row'"
echo "logged on: the first row '$got' is in the grid"
[ "$(sql -N -e "SELECT COUNT(*) FROM information_schema.processlist WHERE user = 'kv_rrecon'")" -ge 1 ] \
  || fail "no session of kv_rrecon on the server while logged on"

# 2. The server stopped and started again, under the logged-on Korvane.
old_pid=$(cat "$KORVANE_TESTDB_DIR/mysqld.pid")
"$dbserver" stop "$KORVANE_TESTDB_DIR"
"$dbserver" status "$KORVANE_TESTDB_DIR" && fail "the test server still answers after stop"
"$dbserver" start "$KORVANE_TESTDB_DIR" || fail "the test server did not start again"
[ "$(cat "$KORVANE_TESTDB_DIR/port")" = "$port" ] || fail "the test server came back on port $(cat "$KORVANE_TESTDB_DIR/port"), not $port"
[ "$(cat "$KORVANE_TESTDB_DIR/mysqld.pid")" != "$old_pid" ] || fail "the test server was not restarted (same pid $old_pid)"
[ "$(sql -N -e "SELECT id, name FROM kv_rrecon.t LIMIT 1")" = "$first_row" ] || fail "the table did not survive the restart"
[ "$(sql -N -e "SELECT COUNT(*) FROM information_schema.processlist WHERE user = 'kv_rrecon'")" = 0 ] \
  || fail "a session of kv_rrecon is on the restarted server before any click"
echo "test server restarted (pid $old_pid -> $(cat "$KORVANE_TESTDB_DIR/mysqld.pid")), port $port kept"

# 3. The link is gone: a click on the table gives an empty grid, no message
# box, and the tree's root is marked.
click_table lost
windows=$(other_windows)
[ -z "$windows" ] || fail "a window showed after the click on the lost link: $windows"
n=$(colours lost "$grid_box")
[ "$n" -le 3 ] || fail "the grid is not empty after the click on the lost link ($n colours)"
d=$(ae loaded lost "$grid_box")
[ "$d" -gt 1000 ] || fail "the grid looks as when loaded after the click on the lost link ($d pixels differ)"
got=$(copied_first_row)
[ "$got" = "no copy yet" ] || [ -z "$got" ] || fail "the empty grid copied '$got'"
r=$(ae loaded lost "$root_box")
[ "$r" -gt 20 ] || fail "the tree's root is not marked after the click on the lost link ($r pixels differ)"
echo "link lost: empty grid ($n colours, $d pixels differ from the loaded one), no message box, root marked ($r pixels)"

# 4. Ctrl+R with the main window focused logs on again (no box on success).
xdotool windowfocus --sync "$main"
xdotool key ctrl+r
session=0
for _ in $(seq 1 150); do
  session=$(sql -N -e "SELECT COUNT(*) FROM information_schema.processlist WHERE user = 'kv_rrecon'")
  [ "$session" -ge 1 ] && break
  sleep 0.1
done
echo "after Ctrl+R: $session session(s) of kv_rrecon on the server"
# (titled in a condition: a search that finds nothing then sets off no ERR trap.)
[ -z "$(titled "FSsss!Nu merge ...")" ] || fail "the reconnect was refused (a 'FSsss!Nu merge ...' box)"
# The tree is read again: the root unmarked, the table still at its place.
for _ in $(seq 1 50); do
  shot reconnected
  [ "$(ae loaded reconnected "$root_box")" -le 20 ] && break
  sleep 0.1
done

# 5. A click on the table: the first row is back, copied and on screen.
click_table reloaded
windows=$(other_windows)
[ -z "$windows" ] || fail "a window showed after the click once reconnected: $windows"
back=$(ae reloaded lost "$grid_box")
same=$(ae reloaded loaded "$grid_box")
echo "grid after Ctrl+R: $back pixels differ from the empty grid, $same from the first load"
[ "$back" -gt 1000 ] || fail "the grid after Ctrl+R looks as the empty one ($back pixels differ)"
[ "$same" -le 50 ] || fail "the grid after Ctrl+R does not look as the first load ($same pixels differ)"
got=$(copied_first_row)
[ "$got" = "$first_row" ] || fail "after Ctrl+R the grid's first row copies as '$got', not '$first_row'"
r=$(ae loaded reloaded "$root_box")
[ "$r" -le 20 ] || fail "the tree's root is still marked after Ctrl+R ($r pixels differ)"
echo "reconnected: the first row '$got' is back in the grid, the root unmarked"

xs_check_korvane
echo "real window, reconnect: the grid empty while the link was lost, the first row back after Ctrl+R"
