#!/usr/bin/env bash
# A 32 MiB cell in Korvane's grid, on a real X11 display (Xvfb, the xcb
# platform plugin, real input through XTEST), sent from the query dialog:
# the grid shows it at once, its row ends where a one-character cell's row
# ends, Ctrl+C puts the whole value on the clipboard, and after a resize
# (which draws the cell again) the tree answers a key at once.
#   realwindow_bigcell.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_bigcell.sh BIN_DIR}"
command -v xclip >/dev/null || { echo "missing: xclip (scripts/install-deps.sh installs it)"; exit 1; }
# A command that fails ends the test (set -e): say which.
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

big_statement="SELECT REPEAT('ab', 16777216)"
big_bytes=33554432  # 'ab' 16777216 times

sql <<'SQL'
DROP USER IF EXISTS 'kv_bigcell'@'127.0.0.1';
CREATE USER 'kv_bigcell'@'127.0.0.1' IDENTIFIED BY 'bigcell-pw';
SQL

# The grid stays in its report view whenever the main window repaints.
mkdir -p "$XDG_CONFIG_HOME/Korvane"
printf '[Settings]\nViewMode=3\n' >"$XDG_CONFIG_HOME/Korvane/Korvane.ini"

xs_start_xvfb
export KORVANE_DEFAULT_LOGON_PASSWORD=bigcell-pw
xs_start_korvane
xs_logon kv_bigcell

now() { date +%s.%N; }
elapsed() { awk -v t1="$(now)" -v t0="$1" 'BEGIN { printf "%.2f", t1 - t0 }'; }

# send STATEMENT: the query dialog from the main window's Ctrl+Q, the
# statement typed and sent with Enter; waits until the fill is done.
send() {
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+q
  local query
  query=$(window "Send Quey") || fail "the query dialog did not open"
  xdotool windowfocus --sync "$query"
  xdotool type --delay 10 "$1"
  xdotool key Return
  until_gone "Send Quey" 120 || fail "the query dialog stayed after: $1"
  until_gone Form1 30 || fail "the progress pop-up stayed after: $1"
}

# The grid's box: its first column (x from 45% of the window; the column
# is an eighth of the list view) from above its header to well above the
# list view's bottom edge. Taken with the pointer away from the grid, so
# that no tooltip shows.
grid_shot() {
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --window "$main" 30 $((HEIGHT * 3 / 4))
  box_y=30 box_h=$((HEIGHT * 3 / 4 - 30))
  import -window "$main" "$work/$1-window.png"
  convert "$work/$1-window.png" -crop "$((WIDTH * 45 / 100))x${box_h}+$((WIDTH * 45 / 100))+${box_y}" +repage "$work/$1.png"
}
differs() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" != 0 ]; }

# grid_settled FROM NAME: waits (at most 20 s) until the grid's box is no
# longer as in the shot FROM and has stopped changing; keeps it as NAME.
grid_settled() {
  grid_shot "$2"
  for _ in $(seq 1 100); do
    sleep 0.2
    cp "$work/$2.png" "$work/previous.png"
    grid_shot "$2"
    differs "$1" "$2" && ! differs previous "$2" && return 0
  done
  return 1
}

# row_bottom NAME: in a shot of the grid's box, the lowest line that is not
# the empty grid's colour: the bottom edge of the last row.
row_bottom() {
  local bg
  bg=$(convert "$work/$1.png" -format "%[pixel:p{0,$((box_h - 1))}]" info:)
  # White where the box differs from the empty colour, then one column
  # wide: a line holding anything else is not black.
  convert "$work/$1.png" \( +clone -fill "$bg" -colorize 100 \) -compose difference -composite \
    -threshold 0 -scale "1x${box_h}!" -threshold 0 txt:- |
    awk -F'[,:]' -v y0="$box_y" '/^0,/ && !/#000000/ { last = $2 } END { print last + y0 }'
}

# A one-line row first, under the header the big cell will have.
grid_shot empty
send "SELECT 'x' AS \`${big_statement#SELECT }\`"
grid_settled empty small || fail "the grid did not show the one-character cell"
one_line_bottom=$(row_bottom small)
[ "$one_line_bottom" -gt "$box_y" ] || fail "no row found in the grid"

# The 32 MiB cell: shown at once (its row drawn), as high as the one-line
# row.
t0=$(now)
send "$big_statement"
shown=
end=$(($(date +%s) + 30))
while [ "$(date +%s)" -lt "$end" ]; do
  grid_settled small big || break
  big_bottom=$(row_bottom big)
  if [ "$big_bottom" -ge "$one_line_bottom" ]; then shown=$(elapsed "$t0"); break; fi
done
[ -n "${KORVANE_SHOT_DIR:-}" ] && cp "$work"/*.png "$KORVANE_SHOT_DIR/"
[ -n "$shown" ] || fail "the grid did not draw the 32 MiB cell's row"
echo "32 MiB cell: sent, its row drawn and settled in $shown s"
echo "row bottom: $one_line_bottom with a one-character cell, $big_bottom with the 32 MiB cell"
[ "$big_bottom" -eq "$one_line_bottom" ] || fail "the row of the 32 MiB cell is not one line high"

# Ctrl+C on the selected row: the whole value on the clipboard.
xdotool mousemove --window "$main" $((WIDTH * 45 / 100 + 5)) $((big_bottom - 4)) click 1
t0=$(now)
xdotool key ctrl+c
copied=0
end=$(($(date +%s) + 60))
while [ "$(date +%s)" -lt "$end" ]; do
  timeout 20 xclip -o -selection clipboard >"$work/clip" 2>/dev/null || true
  copied=$(stat -c %s "$work/clip")
  [ "$copied" -eq $big_bytes ] && break
  sleep 0.2
done
echo "Ctrl+C: $copied bytes on the clipboard after $(elapsed "$t0") s"
[ "$copied" -eq "$big_bytes" ] || fail "the clipboard holds $copied bytes, not the $big_bytes of the cell"
[ "$(head -c 4 "$work/clip")" = abab ] && [ "$(tr -d ab <"$work/clip" | wc -c)" -eq 0 ] \
  || fail "the clipboard does not hold the cell's value"

# A resize repaints the grid, the big cell included; then the tree answers
# a key at once: a click in its empty part, Down moves the current node.
t0=$(now)
xdotool windowsize --sync "$main" 700 520
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 30 $((HEIGHT * 3 / 4)) click 1
tree_box="$((WIDTH * 40 / 100))x$((HEIGHT / 3))+0+30"
tree_shot() { import -window "$main" "$work/tree.png" && convert "$work/tree.png" -crop "$tree_box" +repage "$work/$1.png"; }
# The click's own changes (focus) drawn first: two shots alike.
tree_shot tree-before
for _ in $(seq 1 50); do
  sleep 0.2
  cp "$work/tree-before.png" "$work/previous.png"
  tree_shot tree-before
  differs previous tree-before || break
done
t1=$(now)
xdotool key Down
answered=
end=$(($(date +%s) + 10))
while [ "$(date +%s)" -lt "$end" ]; do
  tree_shot tree-after
  if differs tree-before tree-after; then
    answered=$(elapsed "$t1")
    break
  fi
  sleep 0.1
done
[ -n "$answered" ] || fail "the tree did not answer a key within 10 s after a resize"
echo "resize: the tree answered Down in $answered s ($(elapsed "$t0") s from the resize)"
echo "real window, 32 MiB cell: one-line row, whole value copied, input answered"
xs_check_korvane
