#!/usr/bin/env bash
# The progress pop-up on a real X11 display (Xvfb, xcb plugin): opens a
# table of five million rows and, while the grid fills, takes screenshots
# of the pop-up's rectangle. Another window covers the pop-up and goes
# away: the pop-up comes back whole during the fill. Two screenshots show
# different bar lengths, in the bar's colour, and the later one the white
# of the percentage where the bar covers it. After the fill the pop-up is
# gone.
#   realwindow_popup.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_popup.sh BIN_DIR}"

rows=${KORVANE_POPUP_ROWS:-5000000}
sql <<SQL
DROP DATABASE IF EXISTS kv_popup;
CREATE DATABASE kv_popup;
CREATE TABLE kv_popup.big (id INT, name VARCHAR(20)) ENGINE=Aria;
USE kv_popup;
INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_$rows;
DROP USER IF EXISTS 'kv_popup'@'127.0.0.1';
CREATE USER 'kv_popup'@'127.0.0.1' IDENTIFIED BY 'popup-pw';
GRANT SELECT ON kv_popup.* TO 'kv_popup'@'127.0.0.1';
SQL
drop_table() { sql -e "DROP DATABASE IF EXISTS kv_popup; DROP USER IF EXISTS 'kv_popup'@'127.0.0.1';" || true; }
trap 'drop_table; xs_cleanup' EXIT

xs_start_xvfb
export KORVANE_DEFAULT_LOGON_PASSWORD=popup-pw
xs_start_korvane
xs_logon kv_popup

# A window of another program, away from the pop-up's place for now.
command -v xmessage >/dev/null || fail "missing: xmessage (x11-utils)"
xmessage -geometry 600x120+0+880 -name Cover cover >/dev/null 2>&1 &
pids+=($!)
cover=$(window Cover) || fail "the covering window did not appear"

# The tree: root, information_schema, kv_popup. Click the root row, then
# walk with the keys down to the table.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 30 "${KORVANE_TREE_ROW_Y:-50}" click 1
sleep 0.3
xdotool key Down Down Right Down
popup=$(window Form1) || fail "the progress pop-up did not appear"

# A tool window of the main window's: it stays above Korvane's own windows
# (the window manager keeps a transient window above its owner), not above
# every other application's.
owner=$(xprop -id "$popup" WM_TRANSIENT_FOR | grep -o '0x[0-9a-fA-F]*' || true)
[ -n "$owner" ] && [ "$((owner))" = "$main" ] || fail "the pop-up is not owned by the main window (WM_TRANSIENT_FOR: ${owner:-none})"
xprop -id "$popup" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && fail "the pop-up asks to stay above every window"
# Stacking: xwininfo lists the root's children topmost first.
stack=$(xwininfo -root -children | grep -oE '^ +0x[0-9a-f]+' | tr -d ' ')
below=$(echo "$stack" | grep -n "^$(printf '0x%x' "$main")\$" | cut -d: -f1)
above=$(echo "$stack" | grep -n "^$(printf '0x%x' "$popup")\$" | cut -d: -f1)
[ -n "$below" ] && [ -n "$above" ] && [ "$above" -lt "$below" ] || fail "the pop-up is not above the main window during the fill"
echo "the pop-up is a tool window of the main window, above it"
eval "$(xdotool getwindowgeometry --shell "$popup")"
box="${WIDTH}x${HEIGHT}+${X}+${Y}"
echo "pop-up at $box"

t0=$(date +%s%N)
popup_up() { xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1; }
shot() { import -window root -crop "$box" +repage "$work/popup-$1.png" 2>/dev/null; }

# While the grid fills: a screenshot of the pop-up's rectangle; another
# window covers the pop-up (a screenshot) and goes away; then screenshots
# as fast as they come while the pop-up is up. They are read once the fill
# is over.
shot before
xdotool windowmove "$cover" $((X - 40)) $((Y - 30)) windowraise "$cover"
shot covered
xdotool windowmove "$cover" 0 880
shots=0
while popup_up && [ "$shots" -lt 200 ]; do
  shots=$((shots + 1))
  shot "$shots" || break
done
echo "$shots screenshots after the uncovering, in $((($(date +%s%N) - t0) / 1000000)) ms"

# The fill ends, the pop-up goes. A sanitized build fills slowly.
for _ in $(seq 1 1200); do
  xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1 || break
  kill -0 "$korvane" 2>/dev/null || fail "Korvane ended during the fill"
  sleep 0.1
done
xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1 && fail "the pop-up is still shown after two minutes"
echo "the pop-up was seen for $((($(date +%s%N) - t0) / 1000000)) ms"
kill -0 "$korvane" 2>/dev/null || fail "Korvane ended after the fill"

# measure N: "bar_pixels bar_length white_inside_bar" of screenshot N: the
# pixels of the bar's colour, the width of their bounding box, and the
# white pixels inside it (the percentage, inverted where the bar covers it).
measure() {
  convert "$work/popup-$1.png" -alpha off -depth 8 txt:- | awk -v bar="(63,63,191)" '
    NR > 1 {
      split($1, p, "[,:]"); x = p[1] + 0; y = p[2] + 0
      c = $2
      if (c == bar) { if (!n++) { x0 = x1 = x; y0 = y1 = y }
                      if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y }
      else if (c == "(255,255,255)") { wx[++w] = x; wy[w] = y }
    }
    END {
      inside = 0
      for (i = 1; i <= w; i++) if (n && wx[i] > x0 && wx[i] < x1 && wy[i] > y0 && wy[i] < y1) inside++
      print n + 0, (n ? x1 - x0 + 1 : 0), inside
    }'
}

# The pop-up's margins and the control's frame, which the bar's changes
# never redraw: the left strip (margin and frame, left of the bar) and the
# top strip of the rectangle. The cover hid them; a screenshot after the
# uncovering shows them again as they were before.
strip() { convert "$work/popup-$1.png" -crop "$2" +repage "$work/strip-$1-$3.png"; }
same_strips() {
  for s in left top; do
    compare -metric AE "$work/strip-before-$s.png" "$work/strip-$1-$s.png" null: 2>/dev/null || return 1
  done
}
strips() { strip "$1" "7x${HEIGHT}+0+0" left && strip "$1" "${WIDTH}x12+0+0" top; }
strips before && strips covered
same_strips covered && fail "the other window did not cover the pop-up"
restored=
for i in $(seq 1 "$shots"); do strips "$i" && same_strips "$i" && { restored=$i; break; }; done
[ -n "$restored" ] || fail "the pop-up's frame did not come back during the fill after it was uncovered ($shots screenshots)"
echo "uncovered during the fill: the pop-up's frame is back in screenshot $restored"

# The first screenshot that shows the bar, and the last: by then the bar
# is longer and covers the percentage, which reads white on it.
report() { echo "shot $1: $2 bar pixels, bar $3 px long, $4 white pixels inside the bar"; }
first= last=
for i in before $(seq 1 "$shots"); do
  read -r pixels first_len white < <(measure "$i")
  report "$i" "$pixels" "$first_len" "$white"
  [ "$pixels" -gt 0 ] && { first=$i; break; }
done
[ -n "$first" ] || fail "no screenshot of the pop-up showed the bar ($shots taken)"
for i in $(seq "$shots" -1 1); do
  [ "$i" = "$first" ] && break
  read -r pixels len white < <(measure "$i")
  report "$i" "$pixels" "$len" "$white"
  [ "$pixels" -gt 0 ] && { last=$i; break; }
done
[ -n "${KORVANE_SHOT_DIR:-}" ] && cp "$work"/popup-*.png "$KORVANE_SHOT_DIR/" 2>/dev/null
[ -n "$last" ] || fail "only one screenshot showed the bar ($shots taken)"
[ "$len" -gt "$first_len" ] || fail "the bar was $first_len px long in screenshot $first and $len px in screenshot $last"
[ "$white" -gt 0 ] || fail "screenshot $last showed no percentage in white on the bar"
echo "bar $first_len px long in screenshot $first, $len px in screenshot $last, with the percentage in white on it"
echo "real window: the pop-up showed its bar and percentage during the fill and went away after it"
xs_check_korvane
