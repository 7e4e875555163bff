#!/usr/bin/env bash
# The window while the server works, and Cancel, on a real X11 display
# (Xvfb, the xcb platform plugin, real input through XTEST, pixels from
# screenshots).
#
# 1. SELECT SLEEP(30) from the query dialog: no box before half a second,
#    the box after 1 s; the main window, covered by another window and
#    uncovered, is drawn again under the box (how long that takes is
#    printed); Escape presses Cancel: the box goes within 0.5 s, "Your
#    Query is not send successful !" follows, the server's process list no
#    longer shows the statement, and the next statement runs on the same
#    link (same connection id) and fills the grid.
# 2. The server stopped (SIGSTOP) under a click on a table: the box, Cancel
#    (Escape); within half a second of it the box is gone, the tree's root
#    is marked and a click made then on the tree (the root collapsed) takes
#    effect (measured by polling the screen every few milliseconds); the
#    server continued (SIGCONT), Ctrl+R logs on again, the root is unmarked
#    and a click on the table fills the grid.
#   realwindow_cancel.sh BIN_DIR
# The test server is stopped for a few seconds: this test runs alone
# (RUN_SERIAL), and the server is continued whatever ends the script.
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_cancel.sh BIN_DIR}"
command -v compare >/dev/null || { echo "missing: compare (imagemagick)"; exit 1; }
command -v display >/dev/null || { echo "missing: display (imagemagick)"; exit 1; }
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "missing: python3-xlib (scripts/install-deps.sh installs it)"; exit 1; }
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

xs_may_stop_server

sql <<'SQL'
DROP DATABASE IF EXISTS kv_rcancel;
CREATE DATABASE kv_rcancel;
CREATE TABLE kv_rcancel.t (id INT, name VARCHAR(60)) ENGINE=Aria;
INSERT INTO kv_rcancel.t SELECT seq, CONCAT('row ', seq) FROM kv_rcancel.seq_1_to_30;
DROP USER IF EXISTS 'kv_rcancel'@'127.0.0.1';
CREATE USER 'kv_rcancel'@'127.0.0.1' IDENTIFIED BY 'rcancel-pw';
GRANT SELECT ON kv_rcancel.* TO 'kv_rcancel'@'127.0.0.1';
SQL

xs_start_report kv_rcancel rcancel-pw

# Places in this window (as in realwindow_reconnect.sh): the tree's rows,
# the root's row, the grid's body.
db_y=75 expander_x=31 table_x=66 table_y=89 root_expander_x=11 root_y=48
root_box=170x14+2+40
grid_box=600x520+180+42
root_shot() { import -window root -crop 800x600+0+0 +repage "$work/$1.png"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
sessions() { sql -N -e "SELECT ID FROM information_schema.processlist WHERE user = 'kv_rcancel' ORDER BY ID"; }
sleeping() { sql -N -e "SELECT COUNT(*) FROM information_schema.processlist WHERE user = 'kv_rcancel' AND info LIKE 'SELECT SLEEP%'"; }
# wait_box: the id of the wait box (titled Korvane, with a Cancel button;
# no other box of Korvane's is open meanwhile), or nothing. (A search that
# finds nothing must not set off the ERR trap inside the substitution.)
wait_box() {
  local id ids
  ids=$(xdotool search --onlyvisible --name '^Korvane$' 2>/dev/null) || return 0
  for id in $ids; do is_menu "$id" || { echo "$id"; return 0; }; done
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# ---- 1. SELECT SLEEP(30) from the query dialog ---------------------------
link=$(sessions)
[ -n "$link" ] || fail "no session of kv_rcancel after the logon"
shot before
xdotool windowfocus --sync "$main"
xdotool key ctrl+q
query=$(window "Send Quey") || fail "the query dialog did not open"
xdotool windowfocus --sync "$query"
xdotool type --delay 10 "SELECT SLEEP(30)"
xdotool key Return
sent=$(now_ms)
sleep 0.3
[ -z "$(wait_box)" ] || fail "a box opened within 0.3 s of the statement"
for _ in $(seq 1 50); do [ -n "$(wait_box)" ] && break; sleep 0.05; done
box=$(wait_box)
[ -n "$box" ] || fail "no box 2.8 s after SELECT SLEEP(30) was sent"
shown=$(($(now_ms) - sent))
[ "$shown" -ge 500 ] || fail "the box showed after $shown ms, before half a second"
echo "the box showed about $shown ms after the statement was sent"
[ "$(sleeping)" = 1 ] || fail "the server does not run the statement while the box shows"
sleep 0.7

# Covered and uncovered: a window of solid red over the main window, then
# taken away; the main window must be drawn again.
shot under_box
convert -size 500x400 xc:red "$work/red.png"
display -geometry +150+100 "$work/red.png" &
cover=$!
pids+=($cover)
for _ in $(seq 1 50); do root_shot covered; [ "$(colours covered 200x200+300+200)" = 1 ] && break; sleep 0.1; done
[ "$(colours covered 200x200+300+200)" = 1 ] || fail "the red window did not cover the main window"
# The cover taken away: how long until the uncovered pixels are drawn
# again, polled through the X server every 2 ms.
repainted=$(/usr/bin/python3 - "$main" "$cover" <<'PY'
import os, signal, sys, time
from Xlib import X, display
# Read from the screen (the root window): what the main window shows there.
d = display.Display()
root = d.screen().root
at = root.translate_coords(d.create_resource_object("window", int(sys.argv[1])), 200, 150)
x, y = at.x, at.y
def red():
    b, g, r = root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data[:3]
    return r > 200 and g < 60 and b < 60
if not red():
    print("not-covered"); sys.exit()
t0 = time.monotonic()
os.kill(int(sys.argv[2]), signal.SIGTERM)
while red():
    if time.monotonic() - t0 > 5:
        print("never"); sys.exit()
    time.sleep(0.002)
print(round((time.monotonic() - t0) * 1000))
PY
)
case "$repainted" in
  never) fail "the uncovered part of the main window was not drawn again under the box" ;;
  not-covered) fail "the red window did not cover the main window" ;;
esac
shot uncovered
[ "$(ae under_box uncovered "$grid_box")" -le 50 ] || fail "the main window does not look as before it was covered"
echo "uncovered under the box: drawn again $repainted ms after the cover went"
[ "$repainted" -le 100 ] || fail "drawn again only $repainted ms after the cover went"
[ "$(ae under_box covered "$grid_box")" -gt 1000 ] || fail "the covered shot does not differ from the uncovered one"

# Escape presses Cancel.
viewable "$box" || fail "the box went before Cancel"
xdotool windowfocus --sync "$box"
pressed=$(now_ms)
xdotool key Escape
for _ in $(seq 1 100); do viewable "$box" || break; sleep 0.02; done
took=$(($(now_ms) - pressed))
viewable "$box" && fail "the box stayed after Escape"
[ "$took" -le 500 ] || fail "the box went $took ms after Escape, later than 0.5 s"
echo "Escape: the box went within $took ms"
refused=$(window Korvane) || fail "no message after the cancelled statement"
[ "$(sleeping)" = 0 ] || fail "the server's process list still shows SELECT SLEEP after Cancel"
xdotool windowfocus --sync "$refused"
xdotool key Return
gone Korvane || fail "the message stayed"

# The next statement, on the same link.
query=$(window "Send Quey") || fail "the query dialog went away"
xdotool windowfocus --sync "$query"
xdotool type --delay 10 "SELECT 'after cancel' AS answer"
xdotool key Return
gone "Send Quey" || fail "the query dialog stayed after a statement with a result"
[ -z "$(wait_box)" ] || fail "a box after the next statement"
[ "$(sessions)" = "$link" ] || fail "the link changed: sessions $(sessions | tr '\n' ' '), before $link"
shot after_cancel
[ "$(colours after_cancel "$grid_box")" -ge 3 ] || fail "the grid is empty after the next statement"
echo "cancelled: the statement gone from the server, the next one ran on the same link ($link)"

# ---- 2. The server stopped under a click on a table -----------------------
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" "$expander_x" "$db_y" click 1
sleep 0.5
xdotool mousemove --window "$main" "$table_x" "$table_y" click 1
until_gone Form1 30 || fail "the progress pop-up stayed"
sleep 0.5
shot loaded
[ "$(colours loaded "$grid_box")" -ge 8 ] || fail "the grid shows no rows after a click on the table"

kill -STOP "$server_pid"
xdotool mousemove --window "$main" "$table_x" "$table_y" click 1
sleep 1.2
box=$(wait_box)
[ -n "$box" ] || fail "no box 1.2 s after a click on the table of a stopped server"
xdotool windowfocus --sync "$box"
# Escape through XTEST; then, every 2 ms: is the box gone, the root marked
# (its row differs from before)? Once both, a click on the root's expander,
# and the time until the tree below the root changes (it empties). Prints
# the milliseconds from Escape to the box gone and the root marked, and to
# the click's effect.
read -r marked usable < <(/usr/bin/python3 - "$main" "$box" "$root_expander_x" "$root_y" <<'PY'
import sys, time
from Xlib import X, XK, display
from Xlib.ext import xtest
d = display.Display()
root = d.screen().root
main = d.create_resource_object("window", int(sys.argv[1]))
box = d.create_resource_object("window", int(sys.argv[2]))
at = root.translate_coords(main, 0, 0)
def pixels(x, y, w, h):
    return root.get_image(at.x + x, at.y + y, w, h, X.ZPixmap, 0xFFFFFFFF).data
def box_gone():
    try:
        return box.get_attributes().map_state != X.IsViewable
    except Exception:  # destroyed
        return True
expander_x, expander_y = (int(a) for a in sys.argv[3:5])
root_row = lambda: pixels(2, 40, 170, 14)
below_root = lambda: pixels(2, 60, 170, 200)
root_before = root_row()
escape = d.keysym_to_keycode(XK.string_to_keysym("Escape"))
t0 = time.monotonic()
xtest.fake_input(d, X.KeyPress, escape)
xtest.fake_input(d, X.KeyRelease, escape)
d.sync()
ms = lambda: round((time.monotonic() - t0) * 1000)
while not (box_gone() and root_row() != root_before):
    if time.monotonic() - t0 > 5:
        print("never never"); sys.exit()
    time.sleep(0.002)
marked = ms()
tree_before = below_root()
xtest.fake_input(d, X.MotionNotify, x=at.x + expander_x, y=at.y + expander_y)
xtest.fake_input(d, X.ButtonPress, 1)
xtest.fake_input(d, X.ButtonRelease, 1)
d.sync()
while below_root() == tree_before:
    if time.monotonic() - t0 > 5:
        print(marked, "never"); sys.exit()
    time.sleep(0.002)
print(marked, ms())
PY
)
[ -n "$usable" ] || fail "no measurement after Cancel with the server stopped"
[ "$marked" != never ] || fail "the box stayed, or the root was not marked, 5 s after Cancel with the server stopped"
[ "$usable" != never ] || fail "a click on the tree did nothing after Cancel with the server stopped"
echo "server stopped: $marked ms after Cancel the box was gone and the root marked; a click made then took effect $usable ms after Cancel"
[ "$usable" -le 500 ] || fail "Korvane was usable again only $usable ms after Cancel, later than 0.5 s"
# The root expanded again, for the clicks below (after the double-click
# time).
sleep 1
xdotool mousemove --window "$main" "$root_expander_x" "$root_y" click 1
sleep 0.5
[ -z "$(wait_box)" ] || fail "a box after the link was given up"
shot lost
r=$(ae loaded lost "$root_box")
[ "$r" -gt 20 ] || fail "the tree's root is not marked after the link was given up ($r pixels differ)"
echo "the link given up: the root marked ($r pixels)"

kill -CONT "$server_pid"
xdotool windowfocus --sync "$main"
xdotool key ctrl+r
for _ in $(seq 1 100); do
  shot reconnected
  [ "$(ae loaded reconnected "$root_box")" -le 20 ] && break
  sleep 0.1
done
[ "$(ae loaded reconnected "$root_box")" -le 20 ] || fail "the root is still marked after Ctrl+R"
[ -z "$(titled "FSsss!Nu merge ...")" ] || fail "the reconnect was refused"
xdotool mousemove --window "$main" "$table_x" "$table_y" click 1
until_gone Form1 30 || fail "the progress pop-up stayed"
sleep 0.5
shot reloaded
[ "$(ae loaded reloaded "$grid_box")" -le 50 ] || fail "the table does not show as before after Ctrl+R"
echo "server continued: Ctrl+R logged on again, the table shows again"

xs_check_korvane
echo "real window, cancel: the box after half a second, windows drawn under it, Cancel stops the statement or gives up the link"
