#!/usr/bin/env bash
# The grid's filter row on a real X11 display (Xvfb, the xcb platform
# plugin, real input through XTEST): a table's grid sorted by a header
# click, Ctrl+Shift+F at a cell of the qty column, "<50" typed into its
# box and applied after the pause; the count "N of M rows" changes on
# screen; the rows shown (Ctrl+A, Ctrl+C) are those of the server's WHERE
# in the sorted order; "Filter by this value" from a cell's context menu
# (the Menu key) narrows them to the cell's name; Save as CSV holds
# exactly those rows; Escape shows every row again.
#   realwindow_filter.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_filter.sh BIN_DIR}"
command -v xclip >/dev/null || { echo "missing: xclip (scripts/install-deps.sh installs it)"; exit 1; }
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

# 300 rows; qty runs 1..300 in an order that is not the ids', the names
# come in three kinds.
sql <<'SQL'
DROP DATABASE IF EXISTS kv_rfilter;
CREATE DATABASE kv_rfilter;
CREATE TABLE kv_rfilter.t (id INT, name VARCHAR(40), qty INT);
INSERT INTO kv_rfilter.t
  SELECT seq, CONCAT('item ', seq % 3), (seq * 7) % 300 + 1 FROM kv_rfilter.seq_1_to_300;
DROP USER IF EXISTS 'kv_rfilter'@'127.0.0.1';
CREATE USER 'kv_rfilter'@'127.0.0.1' IDENTIFIED BY 'rfilter-pw';
GRANT SELECT ON kv_rfilter.* TO 'kv_rfilter'@'127.0.0.1';
SQL

xs_start_report kv_rfilter rfilter-pw

xdotool windowfocus --sync "$main"
xdotool key ctrl+q
query=$(window "Send Quey") || fail "the query dialog did not open"
xdotool windowfocus --sync "$query"
xdotool type --delay 10 "SELECT id, name, qty FROM kv_rfilter.t"
xdotool key Return
until_gone "Send Quey" 60 || fail "the query dialog stayed"
until_gone Form1 30 || fail "the progress pop-up stayed"
sleep 0.5

# The grid's places in this window (800 x 600): its header line, its first
# row, the qty column (the third of three, each an eighth of the grid).
header_y=48 first_row_y=64 qty_x=380
# The rows shown, as the grid copies them: Ctrl+A, Ctrl+C.
shown_rows() {
  xdotool key ctrl+a
  sleep 0.3
  xdotool key ctrl+c
  sleep 0.5
  clipboard
}
# The server's rows for a WHERE, ordered by qty descending, as the grid copies them.
server_rows() { sql -N -B -e "SELECT id, name, qty FROM kv_rfilter.t WHERE $1 ORDER BY qty DESC"; }

# Two clicks on the qty header: descending.
xdotool mousemove --window "$main" "$qty_x" "$header_y" click 1
sleep 0.5
xdotool mousemove --window "$main" "$qty_x" "$header_y" click 1
sleep 0.5
xdotool mousemove --window "$main" "$qty_x" "$first_row_y" click 1
sleep 0.3
shot loaded

# Ctrl+Shift+F: the filter row opens, the focus in the qty column's box.
xdotool key ctrl+shift+f
sleep 0.5
shot opened
differs() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" != 0 ]; }
differs loaded opened || fail "nothing changed on screen after Ctrl+Shift+F"
xdotool type --delay 30 "<50"
sleep 1.5  # the pause after typing, then the rows are filtered
shot filtered
# The count: the strip of the filter bar (above the grid's header, whose
# boxes sit under it) changes from "300 of 300 rows" to "49 of 300 rows";
# the box's own text is under the header, not in that strip.
strip() { convert "$work/$1.png" -crop 140x24+650+40 +repage "$work/$1-strip.png"; }
strip opened
strip filtered
differs opened-strip filtered-strip || fail "the count in the filter bar did not change on screen"

# The rows shown: those of the server's WHERE, in the sorted order. The
# grid gets the focus from a click on a row below the boxes.
xdotool mousemove --window "$main" "$qty_x" 300 click 1
sleep 0.3
got=$(shown_rows)
expected=$(server_rows "qty < 50")
[ "$(printf '%s\n' "$got" | wc -l)" -eq 49 ] || fail "$(printf '%s\n' "$got" | wc -l) rows shown, not 49"
[ "$got" = "$expected" ] || fail "the rows shown are not the server's: $(printf '%s' "$got" | head -n 3)"
echo "filter <50 in the qty box: 49 of 300 rows, as the server's WHERE qty < 50, sorted by qty descending"

# A quick filter from the context menu of a cell (the Menu key at the
# current cell, whose row a click chose): Filter by this value, the
# seventh item, on the name column.
xdotool mousemove --window "$main" 300 300 click 1
sleep 0.3
xdotool key ctrl+c
sleep 0.3
name=$(clipboard | cut -f2)
case "$name" in "item "[012]) ;; *) fail "the row clicked holds no name: '$name'" ;; esac
xdotool key Menu
for _ in $(seq 1 50); do menu_shown && break; sleep 0.1; done
menu_shown || fail "no context menu at the current cell"
shot menu
xdotool key Down Down Down Down Down Down Down Return
sleep 1
shot quick
got=$(shown_rows)
expected=$(server_rows "qty < 50 AND name = '$name'")
[ "$got" = "$expected" ] || fail "after Filter by this value the rows shown are not the server's: $(printf '%s' "$got" | head -n 3)"
count=$(printf '%s\n' "$got" | wc -l)
echo "Filter by this value ('$name'): $count rows, as the server's WHERE qty < 50 AND name = '$name'"

# Save as CSV (the last item): exactly the rows shown, in their order.
target="$work/filtered.csv"
xdotool key Menu
for _ in $(seq 1 50); do menu_shown && break; sleep 0.1; done
menu_shown || fail "no context menu for Save as CSV"
xdotool key Up Return  # from no item, Up is the last one
xs_save_as "$target"
want=$(printf 'id,name,qty\r\n'; printf '%s\n' "$expected" | sed 's/\t/,/g; s/$/\r/')
[ "$(cat "$target")" = "$want" ] || fail "the saved file does not hold the rows shown: $(head -n 3 "$target")"
echo "Save as CSV: $(($(wc -l <"$target") - 1)) rows saved, the rows shown"

# Escape in a box: every row again.
xdotool windowfocus --sync "$main"
xdotool key ctrl+shift+f
sleep 0.3
shot reopened
xdotool key Escape
sleep 0.5
shot closed
xdotool mousemove --window "$main" "$qty_x" "$first_row_y" click 1
sleep 0.3
rows=$(printf "%s\n" "$(shown_rows)" | wc -l)
[ "$rows" -eq 300 ] || fail "after Escape $rows rows are shown, not 300"
echo "Escape: 300 rows shown again"

xs_check_korvane
echo "real window, filter: a box typed, the count on screen, a quick filter, Save as CSV of the rows shown"
