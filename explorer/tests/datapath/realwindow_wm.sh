#!/usr/bin/env bash
# Korvane on a real X11 display under a real window manager (openbox on
# Xvfb, the xcb platform plugin, real input through XTEST):
#  - with no settings file, a table's grid goes to large icons at the next
#    repaint of the window (a resize, a drag of the splitter); View >
#    Report is stored and kept through five resizes and a restart;
#  - five closes through the frame's close button and starts give the same
#    outer geometry each time;
#  - F10, Down, Enter opens Logon > Connect; Enter in Login logs on;
#    Escape closes Send Quey;
#  - the query dialog stays above the main window after a click on it, and
#    the logon dialog, the query dialog and the cell viewer are transient
#    for the main window.
#   realwindow_wm.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_wm.sh BIN_DIR}"
# A command that fails inside a command substitution ends it too, and the
# report of a failed command goes to stderr, never into a captured value.
set -E
shopt -s inherit_errexit
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

sql <<'SQL'
DROP DATABASE IF EXISTS kv_wm;
CREATE DATABASE kv_wm;
CREATE TABLE kv_wm.t (id INT, name VARCHAR(40));
INSERT INTO kv_wm.t SELECT seq, CONCAT('row ', seq) FROM kv_wm.seq_1_to_60;
DROP USER IF EXISTS 'kv_wm'@'127.0.0.1';
CREATE USER 'kv_wm'@'127.0.0.1' IDENTIFIED BY 'wm-pw';
GRANT SELECT ON kv_wm.* TO 'kv_wm'@'127.0.0.1';
SQL

ini="$XDG_CONFIG_HOME/Korvane/Korvane.ini"
setting() { [ ! -e "$ini" ] || sed -n "s/^$1=//p" "$ini"; }

# The grid's display mode, from a screenshot: the report view has a header
# row (the style's button colour) along the grid's top; the icon modes
# show the plain base colour there. The share (in %) of the band under the
# title strip that is the colour of the grid's empty body below.
grid_top_plain() {
  local w h
  shot mode
  read -r w h <<<"$(xs_size "$main")"
  # The list view: right of the middle, from 45 px down (below the menu bar
  # and the title strip) for 6 px; its body colour far down inside it.
  local band="$((w / 3))x6+$((w / 2))+46" body
  body=$(convert "$work/mode.png" -crop 1x1+$((w * 3 / 4))+$((h - 60)) +repage -format '%[hex:p{0,0}]' info:)
  convert "$work/mode.png" -crop "$band" +repage -fill black +opaque "#$body" -fill white -opaque "#$body" \
    -format '%[fx:int(100*mean)]' info:
}
expect_mode() {  # expect_mode report|icons WHAT
  local plain
  plain=$(grid_top_plain) || fail "$2: no measure of the grid's top band"
  if [ "$1" = report ]; then
    [ "$plain" -lt 50 ] || fail "$2: the grid is not in its report view ($plain% of its top band plain)"
  else
    [ "$plain" -gt 90 ] || fail "$2: the grid is still in its report view ($plain% of its top band plain)"
  fi
}
resize_to() {  # resize_to W H: the client size, as a drag of the frame's corner makes it
  local end=$((SECONDS + 15))
  xs_id "$main" "a resize"
  timeout 20 xdotool windowsize --sync "$main" "$1" "$2" 2>/dev/null || timeout 10 xdotool windowsize "$main" "$1" "$2"
  until [ "$(xs_size "$main")" = "$1 $2" ]; do
    [ "$SECONDS" -lt "$end" ] || fail "the window is $(xs_size "$main") 15 s after a resize to $1 $2"
    sleep 0.1
  done
  sleep 0.5
}
open_table() {  # the tree: a click in its empty lower part, the keys down to kv_wm.t
  local w h
  xs_focus "$main"
  read -r w h <<<"$(xs_size "$main")"
  xdotool mousemove --window "$main" 30 $((h - 40)) click 1
  xdotool key Home Down Down Right Down
  sleep 0.5
  until_gone Form1 30 || fail "the progress pop-up stayed"
  sleep 0.3
}
# drag_splitter: the splitter (between the tree and the grid, at its
# design place of 2625 twips, where the grid, 40 twips right of it, does
# not cover it) dragged 60 px to the right.
drag_splitter() {
  local sx=$((2625 / 15 + 1)) sy=200
  xdotool mousemove --window "$main" "$sx" "$sy" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove --window "$main" $((sx + 30)) "$sy" sleep 0.2 mousemove --window "$main" $((sx + 60)) "$sy" \
    sleep 0.2 mouseup 1
  sleep 0.5
}
# choose_view N: right-click on the grid, View, the N-th mode (1 large
# icons ... 4 report), Enter. View is found from the menu's end, whatever
# comes above it: Up from the top reaches the last item (Save as CSV…),
# once more View; Right opens it (a second menu on screen) at its first
# item.
choose_view() {
  local w h k
  read -r w h <<<"$(xs_size "$main")"
  xdotool mousemove --window "$main" $((w * 3 / 4)) 150 click 3
  xs_wait_menus 1 "no context menu on the grid"
  xdotool key Up Up Right
  xs_wait_menus 2 "Up, Up, Right in the grid's context menu opened no View submenu"
  for ((k = 1; k < $1; k++)); do xdotool key Down; done
  xdotool key Return
  xs_wait_menus 0 "the grid's context menu stayed after Enter in View"
  sleep 0.3
}

xs_start_xvfb
xs_start_wm
export KORVANE_DEFAULT_LOGON_PASSWORD=wm-pw

# ---- No settings file: the grid collapses to large icons at a repaint ------
[ ! -e "$ini" ] || fail "a settings file exists before the first start"
xs_start_korvane
main=$(window Project1) || fail "the main window did not appear"
# F10, Down, Enter: Logon > Connect. The user typed, Enter in the user box:
# Connect, and the logon's answer.
xs_focus "$main"
xdotool key F10
xs_wait_menus 1 "F10 opened no menu"
xdotool key Down Return
logon=$(window Login) || fail "F10, Down, Enter did not open the logon dialog"
xs_focus "$logon"
xdotool key Tab ctrl+a && xdotool type --delay 20 kv_wm
xdotool key Return
ok=$(window OK) || fail "Enter in the logon dialog did not log on"
xs_focus "$ok"
xdotool key Return
gone OK || fail "the success message stayed"
gone Login || fail "the logon dialog stayed open"
echo "keys: F10, Down, Enter opened Login; Enter in Login logged on"

# Alt pressed alone marks the menu bar's first title (the bar's left part
# changes on screen); Down then opens its menu; Escape twice closes it.
xs_focus "$main"
shot before-alt
xdotool key alt
sleep 0.3
shot after-alt
for f in before-alt after-alt; do convert "$work/$f.png" -crop 120x16+0+2 +repage "$work/$f-bar.png"; done
marked=$(compare -metric AE "$work/before-alt-bar.png" "$work/after-alt-bar.png" null: 2>&1 || true)
[ "${marked%% *}" -gt 20 ] || fail "Alt alone marked nothing in the menu bar ($marked pixels changed)"
xdotool key Down
xs_wait_menus 1 "Alt alone, then Down, opened no menu"
xdotool key Escape Escape
xs_wait_menus 0 "Escape twice left a menu open"
echo "keys: Alt alone marked the first title ($marked pixels), then Down opened its menu"

open_table
expect_mode report "the table just filled"
transient_for_main() {  # transient_for_main ID
  [ "$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# //p')" = "$(printf '0x%x' "$main")" ]
}
# The cell viewer: a double-click on a cell of the first column, "id",
# just right of the splitter.
xdotool mousemove --window "$main" 200 80 click --repeat 2 --delay 80 1
viewer=$(window id) || fail "a double-click on a cell opened no viewer"
transient_for_main "$viewer" || fail "the cell viewer is not transient for the main window"
xs_focus "$viewer"
xdotool key Escape
gone id || fail "Escape did not close the viewer"
echo "the cell viewer is transient for the main window; Escape closed it"
resize_to 760 560
expect_mode icons "after a resize of the window"
echo "a resize: the grid went to large icons, as the stored mode 0 says"
open_table
expect_mode report "the table filled again"
drag_splitter
sleep 0.5
expect_mode icons "after a drag of the splitter"
echo "a splitter drag: the grid went to large icons"

# View > Report: stored at once, kept through five resizes.
open_table
choose_view 4
[ "$(setting ViewMode)" = 3 ] || fail "View > Report did not store ViewMode=3 (it holds '$(setting ViewMode)')"
for size in "700 520" "820 600" "640 480" "900 640" "780 580"; do
  resize_to $size
  expect_mode report "View > Report, then a resize to $size"
done
echo "View > Report: ViewMode=$(setting ViewMode) stored, the report view kept through five resizes"

# ---- The query dialog above the main window, the dialogs transient ---------
stacked_above_main() {  # stacked_above_main ID: the window manager's stacking order, bottom to top
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ,)
  local i=0 at_main=-1 at_it=-1 w
  for w in $order; do
    [ "$((w))" = "$main" ] && at_main=$i
    [ "$((w))" = "$(($1))" ] && at_it=$i
    i=$((i + 1))
  done
  [ "$at_it" -gt "$at_main" ]
}
xs_focus "$main"
xdotool key ctrl+q
query=$(window "Send Quey") || fail "Ctrl+Q did not open the query dialog"
transient_for_main "$query" || fail "the query dialog is not transient for the main window"
stacked_above_main "$query" || fail "the query dialog opened below the main window"
# A click on the main window, in the empty lower part of its tree, away
# from the dialog.
read -r w h <<<"$(xs_size "$main")"
xdotool mousemove --window "$main" 30 $((h - 40)) click 1
sleep 0.8
stacked_above_main "$query" || fail "a click on the main window put it above the query dialog"
xdotool search --onlyvisible --name '^Send Quey$' >/dev/null || fail "the query dialog is hidden after a click on the main window"
echo "the query dialog stays above the main window after a click on it"
# Escape in it: the dialog closes, as its close box closes it.
xs_focus "$query"
xdotool key Escape
gone "Send Quey" || fail "Escape did not close Send Quey"
echo "keys: Escape closed Send Quey"
xs_focus "$main"
xdotool key F10
xs_wait_menus 1 "F10 opened no menu the second time"
xdotool key Down Return
logon=$(window Login) || fail "no logon dialog the second time"
transient_for_main "$logon" || fail "the logon dialog is not transient for the main window"
xs_focus "$logon"
xdotool key Escape
gone Login || fail "Escape did not close Login"
echo "Login and Send Quey are transient for the main window; Escape closed Login"

# ---- Restart: the report view kept; then five closes and starts -----------
# The user's own placement first: moved and sized by the window manager.
xdotool windowmove "$main" 93 71
resize_to 731 517
xs_frame_close "$main"
xs_check_korvane exited-ok
placement="$(setting MainLeft) $(setting MainTop) $(setting MainWidth) $(setting MainHeight)"
echo "closed through the frame: MainLeft MainTop MainWidth MainHeight = $placement"

first=
for run in 1 2 3 4 5; do
  xs_start_korvane
  main=$(window Project1) || fail "run $run: the main window did not appear"
  sleep 1  # the window manager has framed it and Korvane has fitted it
  outer=$(xs_outer "$main")
  echo "run $run: outer geometry $outer (frame $(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.*= //p'))"
  [ -n "$first" ] || first=$outer
  [ "$outer" = "$first" ] || fail "run $run: the outer geometry is $outer, not $first"
  if [ "$run" = 1 ]; then
    # The stored report view after a restart: a table's grid, then a
    # repaint of the window (a splitter drag: the size stays).
    xs_logon kv_wm
    open_table
    drag_splitter
    expect_mode report "after a restart with ViewMode=3, a table and a splitter drag"
    echo "restart: the report view kept through a repaint"
  fi
  xs_frame_close "$main"
  xs_check_korvane exited-ok
  now="$(setting MainLeft) $(setting MainTop) $(setting MainWidth) $(setting MainHeight)"
  [ "$now" = "$placement" ] || fail "run $run: the stored placement went from $placement to $now"
done
read -r l t w h <<<"$first"
[ "$((l * 15)) $((t * 15)) $((w * 15)) $((h * 15))" = "$placement" ] ||
  fail "the outer geometry $first is not the stored placement $placement (twips)"
echo "five closes through the frame and starts: outer geometry $first each time, stored $placement"

# The last check of a real-display test, on a Korvane left running.
xs_start_korvane
main=$(window Project1) || fail "the main window did not appear at the end"
xs_check_korvane
echo "real window under openbox: view mode chosen and kept, placement exact, keys, dialogs above the main window"
