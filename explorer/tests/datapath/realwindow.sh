#!/usr/bin/env bash
# Korvane in a real X11 window: Xvfb and the xcb platform plugin, real
# input events through XTEST. Logs on through the dialog, opens a table
# with the keyboard in the tree, and checks from screenshots that the grid
# shows the rows and that no progress pop-up lingers. Then leaves through
# Logon > Exit and checks that nothing Korvane wrote or printed holds the
# password.
#   realwindow.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow.sh BIN_DIR}"

sql <<'SQL'
DROP DATABASE IF EXISTS kv_window;
CREATE DATABASE kv_window;
CREATE TABLE kv_window.planets (id INT, name VARCHAR(20), moons INT NULL);
INSERT INTO kv_window.planets VALUES (1,'Mercury',0),(2,'Venus',0),(3,'Earth',1),(4,'Mars',2),(5,'Jupiter',95);
DROP USER IF EXISTS 'kv_window'@'127.0.0.1';
CREATE USER 'kv_window'@'127.0.0.1' IDENTIFIED BY 'window-pw';
GRANT SELECT ON kv_window.* TO 'kv_window'@'127.0.0.1';
SQL

xs_start_xvfb
export KORVANE_DEFAULT_LOGON_PASSWORD=window-pw
xs_start_korvane

xs_logon kv_window

# The grid's body: right of the splitter, below the title strip and the
# grid's header row. Empty, it is one plain colour.
xdotool windowfocus --sync "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
grid_box="$((WIDTH / 2))x100+$((WIDTH * 45 / 100))+70"
body_colours() { import -window "$main" "$work/$1.png" && convert "$work/$1.png" -crop "$grid_box" +repage -format %k info:; }
before=$(body_colours before)
[ "$before" -le 3 ] || fail "the grid is not empty before a table is chosen ($before colours)"

# The tree: root, information_schema, kv_window. A click on the tree's
# empty lower part gives it the focus; the keys then walk it: Home to the
# root, down to kv_window, open it, down to its table.
xdotool mousemove --window "$main" 30 $((HEIGHT - 40)) click 1
xdotool key Home Down Down Right Down
after=0
for _ in $(seq 1 100); do
  after=$(body_colours after)
  [ "$after" -ge 8 ] && break
  sleep 0.1
done
echo "grid body: $before colours before, $after after the table was chosen"
[ "$after" -ge 8 ] || fail "the grid shows no rows"
gone Form1 || fail "the progress pop-up is still shown after the grid was filled"
[ -n "${KORVANE_SHOT_DIR:-}" ] && cp "$work/before.png" "$work/after.png" "$KORVANE_SHOT_DIR/"

# Logon > Exit, answered Yes: the program ends, having written nothing.
xs_open_menu 20
xdotool key Down Down Down Return
question=$(window Korvane) || fail "no question on Exit while connected"
xdotool windowfocus --sync "$question"
xdotool key Return
# It ends with status 0 and printed no fault report.
xs_check_korvane exited-ok
[ -z "$(find "$XDG_CONFIG_HOME" -type f)" ] || fail "Exit wrote settings: $(find "$XDG_CONFIG_HOME" -type f)"

# The password appears nowhere Korvane wrote: settings, registry, data,
# its standard output and error.
if grep -rIl --binary-files=text -e "$KORVANE_DEFAULT_LOGON_PASSWORD" "$HOME" "$work/korvane.log" 2>/dev/null; then
  fail "the password was written or printed"
fi
echo "real window: logon, tree, grid and exit seen; the password was written nowhere"
