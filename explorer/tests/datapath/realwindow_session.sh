#!/usr/bin/env bash
# A session's life on a real X11 display (Xvfb, the xcb platform plugin,
# real input through XTEST), what only real input shows:
#  1. A click in the grid and End, made through the X server while a table
#     of 1,000,000 rows is being read, take effect after the fill, on the
#     filled grid: the last row is current (copied with Ctrl+C). A letter
#     typed then leaves it current.
#  2. Logon > Disconnect marks the tree's root as not connected: its text
#     struck out (a line across it on screen); the next logon's root is
#     plain again.
#  3. Closing the main window through its frame (the window manager's
#     WM_DELETE_WINDOW) while logged on ends the session as Exit does: the
#     server sees the client quit, its session gone and its count of
#     aborted clients the same.
#   realwindow_session.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_session.sh BIN_DIR}"
command -v xclip >/dev/null || { echo "missing: xclip (scripts/install-deps.sh installs it)"; exit 1; }
[ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import Xlib' 2>/dev/null \
  || { echo "missing: python3-xlib (scripts/install-deps.sh installs it)"; exit 1; }
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

rows=1000000
sql <<SQL
$(xs_big_table_sql kv_rsess $rows)
$(xs_reader_sql kv_rsess rsess-pw)
SQL

xs_start_report kv_rsess rsess-pw

copied() {
  mark_clipboard
  xdotool key ctrl+c
  sleep 0.3
  clipboard
}
eval "$(xdotool getwindowgeometry --shell "$main")"

# 1. The tree gets the focus by a click on its empty lower part; the keys
# walk it to the table (root, information_schema, kv_rsess opened, big),
# which starts the fill. At once, while the server sends the rows and the
# grid fills, a click on a cell of the grid (its id column) and End.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 30 $((HEIGHT - 40)) click 1
sleep 0.3
xdotool key Home Down Down Right Down
xdotool mousemove --window "$main" 200 300 click 1 key End
# The fill's pop-up shows only once the rows are there, after the input
# was sent: the input came while the work ran.
window Form1 >/dev/null || fail "no progress pop-up after the click and End: the fill was over before them"
until_gone Form1 60 || fail "the progress pop-up stayed"
sleep 0.5
shot filled
last=$(printf '%s\trow %s' "$rows" "$rows")
got=$(copied)
[ "$got" = "$last" ] || fail "after a click and End made during the fill, Ctrl+C copies '$got', not the filled grid's last row"
echo "input during the fill: click and End took effect on the filled grid ('$got')"
xdotool type --delay 50 "b1r"
got=$(copied)
[ "$got" = "$last" ] || fail "letters typed in the grid moved the current row: Ctrl+C copies '$got'"
echo "letters typed in the grid: the current row stayed ('$got')"

# 2. The root's row: the longest run of ink in any pixel row of it. A
# struck-out text has a line as long as the text; letters and digits have
# no such run.
root_box=170x16+2+39
longest_run() {
  convert "$work/$1.png" -crop "$root_box" +repage -colorspace gray txt:- |
    awk -F'[(),: ]+' 'NR > 1 { ink = ($4 < 215); if ($2 == 0) run = 0; run = ink ? run + 1 : 0; if (run > best) best = run }
                      END { print best + 0 }'
}
away() { xdotool mousemove --window "$main" 400 $((HEIGHT - 60)); sleep 0.5; }  # no hover on the tree
away
shot connected
plain=$(longest_run connected)
xs_open_menu 20
xdotool key Down Down Return
sleep 0.5
away
shot disconnected
struck=$(longest_run disconnected)
echo "root's longest run of ink: $plain px logged on, $struck px after Disconnect"
[ "$plain" -lt 20 ] || fail "the root shows a line before Disconnect ($plain px)"
[ "$struck" -ge 30 ] || fail "after Disconnect the root is not struck out ($struck px)"
xs_logon kv_rsess
away
shot again
again=$(longest_run again)
[ "$again" -lt 20 ] || fail "the next logon's root is still marked ($again px)"
echo "the next logon: the root plain again ($again px)"

# 3. Logged on; the server holds one session of kv_rsess. Closed through
# the frame, as a window manager asks (WM_DELETE_WINDOW).
sessions() { sql -N -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'kv_rsess'"; }
aborted() { sql -N -e "SHOW GLOBAL STATUS LIKE 'Aborted_clients'" | cut -f2; }
[ "$(sessions)" = 1 ] || fail "the server holds $(sessions) sessions of kv_rsess, not 1, before the close"
aborted_before=$(aborted)
xs_close_request "$main"
xs_check_korvane exited-ok
for _ in $(seq 1 50); do [ "$(sessions)" = 0 ] && break; sleep 0.1; done
[ "$(sessions)" = 0 ] || fail "the session is still on the server after the close"
aborted_after=$(aborted)
[ "$aborted_after" = "$aborted_before" ] || fail "the server counted an aborted client ($aborted_before, then $aborted_after): the client did not quit"
echo "closed through the frame: the session quit (Aborted_clients $aborted_before, then $aborted_after)"
echo "real window, session: input during a fill, the Disconnect mark, the close through the frame"
