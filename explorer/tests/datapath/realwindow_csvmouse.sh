#!/usr/bin/env bash
# Save as CSV chosen with the mouse, on a real X11 display (Xvfb, the xcb
# platform plugin, real input through XTEST): a right-click on the grid, a
# click on the context menu's "Save as CSV…", a path typed, Enter; the file
# is written. Then more clicks (a row, a header, the tree, a row again):
# the menu that was clicked is gone by then, and Korvane runs on without a
# heap or sanitizer report.
#   realwindow_csvmouse.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_csvmouse.sh BIN_DIR}"
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

sql <<'SQL'
DROP DATABASE IF EXISTS kv_csvmouse;
CREATE DATABASE kv_csvmouse;
CREATE TABLE kv_csvmouse.t (id INT, name VARCHAR(40));
INSERT INTO kv_csvmouse.t SELECT seq, CONCAT('row ', seq) FROM kv_csvmouse.seq_1_to_300;
DROP USER IF EXISTS 'kv_csvmouse'@'127.0.0.1';
CREATE USER 'kv_csvmouse'@'127.0.0.1' IDENTIFIED BY 'csvmouse-pw';
GRANT SELECT ON kv_csvmouse.* TO 'kv_csvmouse'@'127.0.0.1';
SQL

xs_start_report kv_csvmouse csvmouse-pw

# The tree (root, information_schema, kv_csvmouse): a click in its empty
# lower part, then the keys down to the table, which fills the grid.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 30 500 click 1
xdotool key Home Down Down Right Down
sleep 1
until_gone Form1 30 || fail "the progress pop-up stayed"

# The grid's places in this window: its header line, its first row, the
# first column.
header_y=48 first_row_y=64 id_x=200

# Right-click on a row; a click on the menu's last item, 12 px above its
# bottom edge.
target="$work/saved by mouse.csv"
xdotool mousemove --window "$main" "$id_x" $((first_row_y + 42)) click 3
menu=
for _ in $(seq 1 50); do menu=$(shown_menu) && break; sleep 0.1; done
[ -n "$menu" ] || fail "no context menu on the grid"
eval "$(xdotool getwindowgeometry --shell "$menu")"
xdotool mousemove --window "$menu" $((WIDTH / 2)) $((HEIGHT - 12)) click 1
xs_save_as "$target"
lines=$(wc -l <"$target")
[ "$lines" -eq 301 ] || fail "$lines lines saved, not a header and 300 rows"
echo "Save as CSV by the mouse: $lines lines written to '$target'"

# More clicks: a row, the name column's header, the tree, a row; at places
# on the screen, so that they are made whether or not the window is still
# there.
eval "$(xdotool getwindowgeometry --shell "$main")"
for at in "$id_x $((first_row_y + 56))" "$((id_x + 100)) $header_y" "30 300" "$id_x $((first_row_y + 14))"; do
  sleep 0.3
  read -r x y <<<"$at"
  xdotool mousemove $((X + x)) $((Y + y)) click 1
done
echo "then a row, a header, the tree and a row clicked"
xs_check_korvane
echo "real window: Save as CSV chosen with the mouse, and Korvane ran on"
