#!/usr/bin/env bash
# Korvane in a real X11 window: Xvfb and the xcb platform plugin, real
# input events through XTEST. Logs on through the dialog, opens a table
# with the keyboard in the tree, and checks from screenshots that the grid
# shows the rows and that the progress pop-up is gone. Then leaves through
# Logon > Exit and checks that nothing Korvane wrote or printed holds the
# password.
#   realwindow.sh BIN_DIR
set -euo pipefail
bin=${1:?usage: realwindow.sh BIN_DIR}
for tool in Xvfb xdotool import convert mariadb; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)"; exit 1; }
done
port=$(cat "${KORVANE_TESTDB_DIR:?}/port")

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

sql() { mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$KORVANE_TEST_USER" -p"$KORVANE_TEST_PASSWORD" "$@"; }
sql <<'SQL'
DROP DATABASE IF EXISTS kv_window;
CREATE DATABASE kv_window;
CREATE TABLE kv_window.planets (id INT, name VARCHAR(20), moons INT NULL);
INSERT INTO kv_window.planets VALUES (1,'Mercury',0),(2,'Venus',0),(3,'Earth',1),(4,'Mars',2),(5,'Jupiter',95);
DROP USER IF EXISTS 'kv_window'@'127.0.0.1';
CREATE USER 'kv_window'@'127.0.0.1' IDENTIFIED BY 'window-pw';
GRANT SELECT ON kv_window.* TO 'kv_window'@'127.0.0.1';
SQL

# A private home: settings and the component registry stay in it.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_RUNTIME_DIR="$work/home/runtime" KORVANE_REGISTRY_DIR="$work/home/registry"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$KORVANE_REGISTRY_DIR" && mkdir -m 700 "$XDG_RUNTIME_DIR"
"$bin/korvane-regsvr" "$bin/libTondra.so" >/dev/null

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

unset QT_QPA_PLATFORM
# In a sanitized build: whole stacks for allocations, so that the
# suppressions for the D-Bus libraries (cmake/lsan.supp) match allocations
# made by Qt's D-Bus thread, whose quick stacks end inside QtCore.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0"
export QT_QPA_PLATFORM=xcb MYSQL_TCP_PORT=$port KORVANE_DEFAULT_LOGON_PASSWORD=window-pw
"$bin/Korvane" >"$work/korvane.log" 2>&1 &
korvane=$!
pids+=($korvane)

fail() {
  echo "FAIL: $*"
  import -window root "$work/fail.png" 2>/dev/null && cp "$work/fail.png" "${KORVANE_FAIL_SHOT:-/tmp/korvane-realwindow-fail.png}" || true
  cat "$work/korvane.log"
  exit 1
}
window() {  # window NAME: id of the visible window with that exact title
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$korvane" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
gone() {  # gone NAME: no visible window with that title is left
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

main=$(window Project1) || fail "the main window did not appear"
xdotool windowfocus --sync "$main"

# Logon > Connect, by mouse: the menu title sits at the left of the menu bar.
xdotool mousemove --window "$main" 20 10 click 1
sleep 0.5
xdotool key Down Return
logon=$(window Login) || fail "the logon dialog did not open"
xdotool windowfocus --sync "$logon"
# Focus starts in the host box (127.0.0.1 already); the password box holds
# the deployment's default password.
xdotool key Tab ctrl+a && xdotool type --delay 20 kv_window
xdotool key Tab Tab space
ok=$(window OK) || fail "no success message after Connect"
xdotool windowfocus --sync "$ok"
xdotool key Return
gone OK || fail "the success message stayed"
gone Login || fail "the logon dialog stayed open"

# The grid's body: right of the splitter, below the title strip and the
# grid's header row. Empty, it is one plain colour.
xdotool windowfocus --sync "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
grid_box="$((WIDTH / 2))x100+$((WIDTH * 45 / 100))+70"
body_colours() { import -window "$main" "$work/$1.png" && convert "$work/$1.png" -crop "$grid_box" +repage -format %k info:; }
before=$(body_colours before)
[ "$before" -le 3 ] || fail "the grid is not empty before a table is chosen ($before colours)"

# The tree: root, information_schema, kv_window. Click the root row, then
# walk with the keys: down to kv_window, open it, down to its table.
xdotool mousemove --window "$main" 30 "${KORVANE_TREE_ROW_Y:-50}" click 1
sleep 0.3
xdotool key Down Down Right Down
sleep 1
gone Form1 || fail "the progress pop-up is still shown"
after=$(body_colours after)
echo "grid body: $before colours before, $after after the table was chosen"
[ "$after" -ge 8 ] || fail "the grid shows no rows"
[ -n "${KORVANE_SHOT_DIR:-}" ] && cp "$work/before.png" "$work/after.png" "$KORVANE_SHOT_DIR/"

# Logon > Exit, answered Yes: the program ends, having written nothing.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 20 10 click 1
sleep 0.5
xdotool key Down Down Down Return
question=$(window Korvane) || fail "no question on Exit while connected"
xdotool windowfocus --sync "$question"
xdotool key Return
for _ in $(seq 1 100); do kill -0 "$korvane" 2>/dev/null || break; sleep 0.1; done
kill -0 "$korvane" 2>/dev/null && fail "Korvane did not end after Exit"
wait "$korvane" || fail "Korvane ended with status $?"
[ -z "$(find "$XDG_CONFIG_HOME" -type f)" ] || fail "Exit wrote settings: $(find "$XDG_CONFIG_HOME" -type f)"

# The password appears nowhere Korvane wrote: settings, registry, data,
# its standard output and error.
if grep -rIl --binary-files=text -e "$KORVANE_DEFAULT_LOGON_PASSWORD" "$HOME" "$work/korvane.log" 2>/dev/null; then
  fail "the password was written or printed"
fi
echo "real window: logon, tree, grid and exit seen; the password was written nowhere"
