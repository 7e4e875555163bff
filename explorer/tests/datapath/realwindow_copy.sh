#!/usr/bin/env bash
# Taking part of a result out, on a real X11 display (Xvfb, the xcb
# platform plugin, real input through XTEST): "Show CREATE TABLE" from the
# tree's context menu shows the server's own text, which the viewer copies
# as it is; Shift+click selects three rows of the grid and Ctrl+C puts
# three tab-separated lines on the clipboard (read back with xclip); a
# double-click on a header's edge widens the column to fit its values.
#   realwindow_copy.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_copy.sh BIN_DIR}"
command -v xclip >/dev/null || { echo "missing: xclip (scripts/install-deps.sh installs it)"; exit 1; }
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

sql <<'SQL'
DROP DATABASE IF EXISTS kv_rcopy;
CREATE DATABASE kv_rcopy CHARACTER SET utf8mb4;
CREATE TABLE kv_rcopy.t (id INT PRIMARY KEY, name VARCHAR(200) COMMENT 'a long name',
  KEY by_name (name) COMMENT 'names first') COMMENT 'rows to copy';
INSERT INTO kv_rcopy.t SELECT seq, CONCAT('name ', seq, ' ', REPEAT('wide ', 12), 'end')
  FROM kv_rcopy.seq_1_to_40;
DROP USER IF EXISTS 'kv_rcopy'@'127.0.0.1';
CREATE USER 'kv_rcopy'@'127.0.0.1' IDENTIFIED BY 'rcopy-pw';
GRANT SELECT ON kv_rcopy.* TO 'kv_rcopy'@'127.0.0.1';
SQL

xs_start_report kv_rcopy rcopy-pw

lines() { awk 'END { print NR }'; }

# The tree by its keys (a click on its empty lower part gives it the
# focus): the root, information_schema, kv_rcopy opened, its table chosen.
xdotool windowfocus --sync "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 30 $((HEIGHT - 40)) click 1
xdotool key Home Down Down Right Down
sleep 1
gone Form1 || fail "the progress pop-up stayed"

# The Menu key on the table's node: its context menu; from no item, Up is
# the last one, "Show CREATE TABLE".
xdotool key Menu
for _ in $(seq 1 50); do menu_shown && break; sleep 0.1; done
menu_shown || fail "no context menu on the tree"
xdotool key Up Return
viewer=$(window "CREATE TABLE of kv_rcopy.t") || fail "no viewer after Show CREATE TABLE"
xdotool windowfocus --sync "$viewer"
xdotool key ctrl+a ctrl+c
sleep 0.3
server=$(sql -N -B -r -e "SHOW CREATE TABLE kv_rcopy.t" | sed '1s/^t\t//')
[ "$(clipboard)" = "$server" ] || fail "the viewer's text is not the server's: '$(clipboard | head -c 300)'"
echo "Show CREATE TABLE: the server's text, $(printf '%s' "$server" | lines) lines, copied as it is"
# Out of the main window's way (there is no window manager to stack them).
xdotool windowmove --sync "$viewer" 820 620

# The grid's places in this window (800 x 600, the settings' size), as
# realwindow_grid.sh has them.
header_y=48 first_row_y=64 id_x=200
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" "$id_x" "$first_row_y" click 1
sleep 0.3
xdotool key ctrl+c
sleep 0.3
[ "$(clipboard | lines)" = 1 ] || fail "a click selects more than one row: '$(clipboard | head -c 200)'"
# Shift+click ever lower until the selection holds three rows: each one
# extends it from the first row, so it grows through two rows to three.
got=""
for dy in $(seq 4 3 90); do
  xdotool keydown shift
  xdotool mousemove --window "$main" "$id_x" $((first_row_y + dy)) click 1
  xdotool keyup shift
  sleep 0.2
  xdotool key ctrl+c
  sleep 0.2
  got=$(clipboard)
  [ "$(printf '%s' "$got" | lines)" -ge 3 ] && break
done
expected=$(sql -N -B -e "SELECT * FROM kv_rcopy.t LIMIT 3")  # the grid's first rows, as its SELECT gives them
[ "$got" = "$expected" ] || fail "Shift+click and Ctrl+C gave '$got', not three tab-separated rows"
echo "Shift+click, Ctrl+C: $(printf '%s' "$got" | lines) tab-separated lines read back with xclip"

# A double-click on the name column's right edge fits it: its long values
# then reach past where the column ended, where the grid was blank. The
# columns start an eighth of the grid wide; the grid starts at about 178.
dark() {  # dark PNG: dark pixels in the first rows right of the name column's first edge
  convert "$work/$1.png" -crop "360x40+345+$((first_row_y - 8))" +repage -colorspace gray \
    -threshold 50% -negate -format "%[fx:round(mean*w*h)]" info:
}
shot before_fit
before=$(dark before_fit)
[ "$before" -eq 0 ] || fail "the grid is not blank right of the name column before the fit ($before)"
after=0
for x in $(seq 318 2 340); do
  xdotool mousemove --window "$main" "$x" "$header_y" click --repeat 2 --delay 80 1
  sleep 0.3
  shot after_fit
  after=$(dark after_fit)
  [ "$after" -gt 0 ] && break
done
[ "$after" -gt 0 ] || fail "no double-click on the header's edge widened the name column"
echo "fit: a double-click at x=$x on the header's edge widened the column ($after dark pixels past its old edge)"

xs_check_korvane
echo "real window, copy: Show CREATE TABLE, three rows by Shift+click and Ctrl+C, a column fitted"
