#!/usr/bin/env bash
# Working with a result in Korvane's grid on a real X11 display (Xvfb, the
# xcb platform plugin, real input through XTEST): a click on a column's
# header sorts the rows (the first row's copied value is then the column's
# smallest), Ctrl+F finds a value far below the first screen and scrolls
# to it, and right-click > "Save as CSV…" > a path typed > Enter writes the
# file.
#   realwindow_grid.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_grid.sh BIN_DIR}"
command -v xclip >/dev/null || { echo "missing: xclip (scripts/install-deps.sh installs it)"; exit 1; }
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

# 500 rows in an order that is not the ids': id = n * 7 mod 500 + 10, the
# smallest (10) in row 1 of the result only by chance of nothing; one row
# far down holds the value to find.
sql <<'SQL'
DROP DATABASE IF EXISTS kv_rgrid;
CREATE DATABASE kv_rgrid;
CREATE TABLE kv_rgrid.t (id INT, name VARCHAR(40));
INSERT INTO kv_rgrid.t
  SELECT (seq * 7) % 500 + 10, CONCAT('row ', seq) FROM kv_rgrid.seq_1_to_500;
UPDATE kv_rgrid.t SET name = 'Needle, "found"' WHERE name = 'row 450';
DROP USER IF EXISTS 'kv_rgrid'@'127.0.0.1';
CREATE USER 'kv_rgrid'@'127.0.0.1' IDENTIFIED BY 'rgrid-pw';
GRANT SELECT ON kv_rgrid.* TO 'kv_rgrid'@'127.0.0.1';
SQL
first_id=$(sql -N -e "SELECT id FROM kv_rgrid.t LIMIT 1")
[ "$first_id" != 10 ] || fail "the table's first row already holds the smallest id"

xs_start_report kv_rgrid rgrid-pw

# The result from the query dialog (Ctrl+Q, typed, Enter).
xdotool windowfocus --sync "$main"
xdotool key ctrl+q
query=$(window "Send Quey") || fail "the query dialog did not open"
xdotool windowfocus --sync "$query"
xdotool type --delay 10 "SELECT id, name FROM kv_rgrid.t"
xdotool key Return
until_gone "Send Quey" 60 || fail "the query dialog stayed"
until_gone Form1 30 || fail "the progress pop-up stayed"
sleep 0.5

# The grid's places in this window (800 x 600, the settings' size): the
# list view's header line, its first row, the id column.
header_y=48 first_row_y=64 id_x=200
# copied_row Y: clicks the row at Y, copies it, prints the clipboard.
copied_row() {
  xdotool mousemove --window "$main" "$id_x" "$1" click 1
  sleep 0.3
  xdotool key ctrl+c
  sleep 0.3
  clipboard
}
shot loaded
[ "$(copied_row "$first_row_y")" = "$(printf '%s\trow 1' "$first_id")" ] || fail "the grid does not start in the result's order"

# A click on the id header: ascending, the smallest id first.
xdotool mousemove --window "$main" "$id_x" "$header_y" click 1
sleep 0.5
shot sorted
got=$(copied_row "$first_row_y")
[ "$got" = "$(printf '10\trow 500')" ] || fail "after a header click the first row is '$got', not the smallest id"
echo "header click: first row '$got'"

# Ctrl+F, the text typed, Enter: the row far below the first screen is
# current, selected and scrolled to.
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 20 "needle"
xdotool key Return
sleep 0.5
shot found
xdotool key Escape
sleep 0.3
xdotool key ctrl+c
sleep 0.3
got=$(clipboard)
[ "$got" = "$(printf '160\t"Needle, ""found"""')" ] || fail "after Ctrl+F the current row is '$got'"
# Scrolled: the found row is on the screen, its text where the first
# screen showed the first rows; the selection's colour is in the grid.
differs_png() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" != 0 ]; }
differs_png sorted found || fail "the grid did not scroll to the match"
highlight=$(convert "$work/found.png" -crop 600x520+178+56 +repage -fill black +opaque "#308cc6" -fill white -opaque "#308cc6" -format "%[fx:mean*w*h]" info:)
[ "${highlight%.*}" -gt 100 ] || fail "no selected row shows in the grid after the find ($highlight pixels)"
echo "Ctrl+F: found '$got', scrolled into view ($highlight selected pixels)"

# Right-click > "Save as CSV…" (the last item, reached by Up) > a path
# typed > Enter.
target="$work/saved result.csv"
xdotool mousemove --window "$main" "$id_x" $((first_row_y + 28)) click 3
for _ in $(seq 1 50); do menu_shown && break; sleep 0.1; done
menu_shown || fail "no context menu on the grid"
shot menu
xdotool key Up Return  # from no item, Up is the last one
xs_save_as "$target"
lines=$(wc -l <"$target")
[ "$lines" -eq 501 ] || fail "$lines lines saved, not a header and 500 rows"
[ "$(head -n 2 "$target")" = "$(printf 'id,name\r\n10,row 500\r')" ] || fail "the file does not start with the header and the sorted first row"
grep -q '^160,"Needle, ""found"""'$'\r''$' "$target" || fail "the quoted value is not in the file as RFC 4180 writes it"
ls "$work" | grep -v '^saved result.csv$' | grep -qi 'saved' && fail "a temporary file was left beside the target"
echo "Save as CSV: $lines lines written to '$target'"

xs_check_korvane
echo "real window, grid: sorted by a header click, found by Ctrl+F, saved as CSV"
