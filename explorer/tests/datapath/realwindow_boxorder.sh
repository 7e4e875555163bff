#!/usr/bin/env bash
# Input made before a box appears keeps its order, on a real X11 display
# (Xvfb, the xcb platform plugin, real input through XTEST): while a table
# of 1,200,000 rows is being read, Enter in the query dialog sends a
# statement without rows, then the main window is closed through its frame
# (WM_DELETE_WINDOW). The fill ends, the statement's box shows; once it is
# answered, the close takes effect: the program ends with status 0.
# The table is big enough for its fill to outlast the input, whether the
# server answers within the wait box's delay (toolkit/waitbox.h) or not:
# input made while that box is up is held and delivered after the call,
# in its order, as input made during the fill is.
#   realwindow_boxorder.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_boxorder.sh BIN_DIR}"
[ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import Xlib' 2>/dev/null \
  || { echo "missing: python3-xlib (scripts/install-deps.sh installs it)"; exit 1; }
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

rows=1200000
sql <<SQL
$(xs_big_table_sql kv_rbox $rows)
$(xs_reader_sql kv_rbox rbox-pw)
SQL

xs_start_report kv_rbox rbox-pw
eval "$(xdotool getwindowgeometry --shell "$main")"

# The query dialog, its statement typed, left open beside the main window.
statement='SET @kv_rbox = 1'
xdotool windowfocus --sync "$main"
xdotool key ctrl+q
query=$(window "Send Quey") || fail "the query dialog did not open"
xdotool windowmove --sync "$query" 820 100
xdotool windowfocus --sync "$query"
xdotool type --delay 10 "$statement"

# The tree gets the focus by a click on its empty lower part; the keys walk
# it to the table (root, information_schema, kv_rbox opened, big), which
# starts the fill. At once, while the rows are read: Enter in the query
# dialog, then the main window's close through its frame.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 30 $((HEIGHT - 40)) click 1
sleep 0.3
xdotool key Home Down Down Right Down
xdotool windowfocus "$query"
xdotool key Return
xs_close_request "$main"
# The fill's pop-up shows only once the rows are there, after the input
# was sent: the input came while the work ran.
# (Its rows may take long to come in, in a sanitized build above all.)
popup=0
for _ in 1 2 3 4 5 6; do shows Form1 && { popup=1; break; }; done
[ "$popup" = 1 ] || fail "no progress pop-up after Enter and the close: the fill was over before them"
until_gone Form1 120 || fail "the progress pop-up stayed"

# The statement's box, after the fill; the main window is still there.
box=$(window Korvane) || fail "no box for the statement after the fill"
[ -n "$(titled Project1)" ] || fail "the main window went before the statement's box was answered"
xdotool windowfocus --sync "$box"
xdotool key Return
gone Korvane || fail "the statement's box stayed"
echo "the statement's box was shown after the fill and answered"
xs_check_korvane exited-ok
echo "real window: a close made before a box took effect once the box was answered"
