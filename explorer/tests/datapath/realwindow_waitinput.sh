#!/usr/bin/env bash
# Input made while the wait box is up takes effect after the call, in its
# order, on a real X11 display (Xvfb, the xcb platform plugin, real input
# through XTEST). The server is stopped (SIGSTOP) under a click on a table,
# so that its store outlasts the wait box's delay (toolkit/waitbox.h):
# 1. while the box is up, a click on a cell of the grid (which nothing
#    gates): under the box it does not touch the grid; once the server goes
#    on, it selects in the table then shown; a click on another table of
#    the tree: once the server goes on, the first table's rows come in,
#    then the clicked table opens; both under one box, a click on the grid
#    and then one on the other table: that table opens after the call;
# 2. while the box is up, the main window is closed through its frame
#    (WM_DELETE_WINDOW): after the call and the fill, the program ends with
#    status 0.
#   realwindow_waitinput.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_waitinput.sh BIN_DIR}"
command -v compare >/dev/null || { echo "missing: compare (imagemagick)"; exit 1; }
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "missing: python3-xlib (scripts/install-deps.sh installs it)"; exit 1; }
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

xs_may_stop_server

# Two tables that look different in the grid: a (one column), b (three).
sql <<'SQL'
DROP DATABASE IF EXISTS kv_rwait;
CREATE DATABASE kv_rwait;
CREATE TABLE kv_rwait.a (id INT);
INSERT INTO kv_rwait.a SELECT seq FROM kv_rwait.seq_1_to_30;
CREATE TABLE kv_rwait.b (id INT, name VARCHAR(60), other VARCHAR(60));
INSERT INTO kv_rwait.b SELECT seq, CONCAT('row ', seq), REPEAT('x', seq) FROM kv_rwait.seq_1_to_30;
DROP USER IF EXISTS 'kv_rwait'@'127.0.0.1';
CREATE USER 'kv_rwait'@'127.0.0.1' IDENTIFIED BY 'rwait-pw';
GRANT SELECT ON kv_rwait.* TO 'kv_rwait'@'127.0.0.1';
SQL

mkdir -p "$XDG_CONFIG_HOME/Korvane"
printf '[Settings]\nViewMode=3\nMainLeft=0\nMainTop=0\nMainWidth=12000\nMainHeight=9000\n' \
  >"$XDG_CONFIG_HOME/Korvane/Korvane.ini"

xs_start_xvfb
export KORVANE_DEFAULT_LOGON_PASSWORD=rwait-pw
xs_start_korvane
xs_logon kv_rwait

# Places in this window: the tree's rows (the root, information_schema,
# kv_rwait, a, b), the grid's body.
db_y=79 expander_x=31 table_x=68 a_y=96 b_y=112
grid_box=600x520+180+42 top_box=600x60+180+42 cell_x=220 cell_y=82
# wait_box: the id of the wait box (titled Korvane; no other box of
# Korvane's is open meanwhile), or nothing.
wait_box() {
  local id ids
  ids=$(xdotool search --onlyvisible --name '^Korvane$' 2>/dev/null) || return 0
  for id in $ids; do is_menu "$id" || { echo "$id"; return 0; }; done
}
until_box() { for _ in $(seq 1 60); do [ -n "$(wait_box)" ] && return 0; sleep 0.05; done; return 1; }
until_no_box() { for _ in $(seq 1 600); do [ -z "$(wait_box)" ] && return 0; sleep 0.05; done; return 1; }
# settled NAME PREVIOUS: a shot of the window once the grid has changed
# from the shot PREVIOUS and then stays the same.
settled() {
  for _ in $(seq 1 300); do
    shot "$1"
    [ "$(ae "$1" "$2" "$grid_box")" -gt 0 ] && break
    sleep 0.1
  done
  for _ in $(seq 1 50); do
    sleep 0.3
    shot "$1-next"
    [ "$(ae "$1" "$1-next" "$grid_box")" -eq 0 ] && return 0
    mv "$work/$1-next.png" "$work/$1.png"
  done
  fail "the grid did not settle ($1)"
}

# Each table as it shows when clicked with nothing else under way.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" "$expander_x" "$db_y" click 1
sleep 0.5
shot empty
xdotool mousemove --window "$main" "$table_x" "$b_y" click 1
settled b empty
xdotool mousemove --window "$main" "$table_x" "$a_y" click 1
settled a b
[ "$(ae a b "$grid_box")" -gt 200 ] || fail "the two tables look the same in the grid"

# ---- 1. A click on the grid, then one on the tree, while the box is up ----
stopped_click_on_b() {
  kill -STOP "$server_pid"
  xdotool mousemove --window "$main" "$table_x" "$b_y" click 1
  until_box || fail "no wait box under a click on a table of a stopped server"
  sleep 0.3
}
stopped_click_on_b
xdotool mousemove --window "$main" "$cell_x" "$cell_y" click 1
sleep 0.5
[ -n "$(wait_box)" ] || fail "the wait box went while the server was stopped"
shot under
r=$(ae a under "$top_box")
[ "$r" -le 20 ] || fail "a click on the grid took effect while the wait box was up ($r pixels differ)"
kill -CONT "$server_pid"
until_no_box || fail "the wait box stayed after the server went on"
settled b-clicked under
r=$(ae b b-clicked "$top_box")
[ "$r" -gt 20 ] || fail "the click on the grid made while the box was up did not reach the grid after the call"
echo "a click on the grid made while the wait box was up took effect after the call, on the table then shown"

stopped_click_on_b
xdotool mousemove --window "$main" "$table_x" "$a_y" click 1
sleep 0.5
[ -n "$(wait_box)" ] || fail "the wait box went while the server was stopped"
kill -CONT "$server_pid"
until_no_box || fail "the wait box stayed after the server went on"
settled after b-clicked
r=$(ae a after "$grid_box")
[ "$r" -le 50 ] || fail "the table clicked while the box was up did not open after the call ($r pixels differ from it)"
echo "a click on the tree made while the wait box was up opened its table after the call"

# Both under one box: a click on the grid, then one on the other table.
stopped_click_on_b
xdotool mousemove --window "$main" "$cell_x" "$cell_y" click 1
sleep 0.5
xdotool mousemove --window "$main" "$table_x" "$a_y" click 1
sleep 0.5
[ -n "$(wait_box)" ] || fail "the wait box went while the server was stopped"
kill -CONT "$server_pid"
until_no_box || fail "the wait box stayed after the server went on"
for _ in $(seq 1 100); do
  shot both
  [ "$(ae a both "$grid_box")" -le 50 ] && break
  sleep 0.1
done
r=$(ae a both "$grid_box")
[ "$r" -le 50 ] || fail "after a click on the grid and one on the tree under one box, the clicked table did not open ($r pixels differ from it)"
sleep 1
shot both-later
r=$(ae a both-later "$grid_box")
[ "$r" -le 50 ] || fail "after a click on the grid and one on the tree under one box, the grid did not stay on the clicked table ($r pixels differ from it)"
echo "a click on the grid and then one on the tree, made under one wait box: the clicked table opened after the call"

# ---- 2. A close through the frame while the box is up ---------------------
stopped_click_on_b
xs_close_request "$main"
sleep 0.5
[ -n "$(wait_box)" ] || fail "the wait box went while the server was stopped"
kill -0 "$korvane" || fail "Korvane ended while the call ran"
kill -CONT "$server_pid"
echo "the main window closed through its frame while the wait box was up"
xs_check_korvane exited-ok
echo "real window: input made while the wait box was up took effect after the call, in its order"
