# Shared machinery for the real-window tests: sourced, not run.
# Korvane in a real X11 window: Xvfb and the xcb platform plugin, real input
# events through XTEST, pixels from screenshots.
#
#   source xsession.sh BIN_DIR   sets bin, port, work; sql, fail, window,
#                                gone, shows, until_gone, xs_start_xvfb, xs_start_wm,
#                                xs_outer, xs_frame_close, xs_start_korvane,
#                                xs_open_menu, xs_logon_dialog, xs_logon,
#                                xs_start_report, xs_check_korvane, shot,
#                                crop, colours, ae, clipboard, mark_clipboard
set -euo pipefail
bin=${1:?usage: source xsession.sh BIN_DIR}
for tool in Xvfb xdpyinfo xdotool xwininfo import convert mariadb; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)"; exit 1; }
done
port=$(cat "${KORVANE_TESTDB_DIR:?}/port")

work=$(mktemp -d)
pids=()
korvane=
xs_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap xs_cleanup EXIT

sql() { mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$KORVANE_TEST_USER" -p"$KORVANE_TEST_PASSWORD" "$@"; }
# The SQL of a fresh database DB holding big (id INT, name VARCHAR(20)) with
# ROWS rows (1, 'row 1') and so on: xs_big_table_sql DB ROWS
xs_big_table_sql() {
  cat <<SQL
DROP DATABASE IF EXISTS $1;
CREATE DATABASE $1;
CREATE TABLE $1.big (id INT, name VARCHAR(20));
INSERT INTO $1.big SELECT seq, CONCAT('row ', seq) FROM $1.seq_1_to_$2;
SQL
}
# The SQL of a user named DB at 127.0.0.1 that may only read DB:
# xs_reader_sql DB PASSWORD
xs_reader_sql() {
  cat <<SQL
DROP USER IF EXISTS '$1'@'127.0.0.1';
CREATE USER '$1'@'127.0.0.1' IDENTIFIED BY '$2';
GRANT SELECT ON $1.* TO '$1'@'127.0.0.1';
SQL
}

# A private home: settings and the component registry stay in it.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_RUNTIME_DIR="$work/home/runtime" KORVANE_REGISTRY_DIR="$work/home/registry"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$KORVANE_REGISTRY_DIR" && mkdir -m 700 "$XDG_RUNTIME_DIR"

# xs_start_xvfb: starts Xvfb and sets DISPLAY once the display answers a
# client (xdpyinfo). The first try lets Xvfb pick a free display itself
# (-displayfd); a try that fails is stopped, its log shown, and the next
# one names a display of its own that no lock file claims. Gives up after
# four tries.
xs_start_xvfb() {
  local try n xvfb log
  for try in 1 2 3 4; do
    log="$work/xvfb-$try.log"
    : >"$work/display"
    if [ "$try" -eq 1 ]; then
      Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$log" 2>&1 &
    else
      n=$((100 + RANDOM % 800))
      while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((100 + RANDOM % 800)); done
      echo "$n" >"$work/display"
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$log" 2>&1 &
    fi
    xvfb=$!
    pids+=($xvfb)
    for _ in $(seq 1 100); do
      if [ -s "$work/display" ] && xdpyinfo -display ":$(head -n 1 "$work/display")" >/dev/null 2>&1; then
        export DISPLAY=":$(head -n 1 "$work/display")"
        return 0
      fi
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.1
    done
    echo "Xvfb try $try: display ${n:-picked by Xvfb} ($(head -n 1 "$work/display" 2>/dev/null)) did not answer; its log:"
    cat "$log"
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  done
  echo "FAIL: Xvfb did not start (4 tries)"
  exit 1
}

# xs_start_wm: starts a real window manager (openbox, with its default
# settings and theme) on the display and waits until it manages windows.
xs_start_wm() {
  command -v openbox >/dev/null || { echo "missing: openbox (scripts/install-deps.sh installs it)"; exit 1; }
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  cat "$work/openbox.log"
  fail "openbox did not start"
}

# xs_may_stop_server: for a script that stops the test server (SIGSTOP)
# for a while: sets server_pid, and continues the server whatever ends the
# script, a signal included.
xs_may_stop_server() {
  server_pid=$(cat "$KORVANE_TESTDB_DIR/mysqld.pid")
  trap 'kill -CONT "$server_pid" 2>/dev/null || true; xs_cleanup' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# xs_close_request ID: asks the window to close as a window manager's
# close button does (WM_DELETE_WINDOW), with no window manager running.
xs_close_request() {
  xs_id "$1" "a close request"
  /usr/bin/python3 - "$1" <<'PY'
import sys
from Xlib import X, display, protocol
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1]))
protocols, delete = d.intern_atom('WM_PROTOCOLS'), d.intern_atom('WM_DELETE_WINDOW')
w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])),
             event_mask=X.NoEventMask)
d.flush()
PY
}

# xs_outer ID: the window's outer bounds on the screen, its frame
# included, as "left top width height" (the client's place and size from
# xwininfo, the frame from the window manager's _NET_FRAME_EXTENTS).
xs_outer() {
  local l=0 r=0 t=0 b=0 ext x y w h
  xs_id "$1" "the outer bounds"
  ext=$(timeout 10 xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
  [ -z "$ext" ] || read -r l r t b <<<"$ext"
  read -r x y w h < <(xs_wininfo "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# xs_frame_close ID: a click on the close button of the window's frame
# (openbox's title bar ends with it, at the right).
xs_frame_close() {
  local l r t b x y w h
  xs_id "$1" "the frame's close button"
  read -r l r t b < <(timeout 10 xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
  read -r x y w h < <(xs_outer "$1")
  xdotool mousemove $((x + w - r - 8)) $((y + t / 2)) click 1
}

# xs_start_korvane: starts the build's Korvane on the xcb plugin against the
# test server; its output goes to $work/korvane.log, its pid to $korvane.
# ProgressBar2 comes from the build tree's registry.
xs_start_korvane() {
  unset QT_QPA_PLATFORM
  # In a sanitized build: whole stacks for allocations, so that the
  # suppressions for the D-Bus libraries (cmake/lsan.supp) match allocations
  # made by Qt's D-Bus thread, whose quick stacks end inside QtCore.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0"
  export QT_QPA_PLATFORM=xcb MYSQL_TCP_PORT=$port
  "$bin/Korvane" >"$work/korvane.log" 2>&1 &
  korvane=$!
  pids+=($korvane)
}

# fail WHAT: the test ends here, also when fail is called inside a command
# substitution or a pipe (a subshell): it then stops the script itself too,
# so that a lookup that failed there is never taken for a window id. Its
# report goes to stderr, never into the caller's captured output.
xs_script=$$
trap 'exit 1' USR1
fail() {
  {
    echo "FAIL: $*"
    # A path of this run's own: parallel runs keep each other's screenshot.
    local shot_copy="${KORVANE_FAIL_SHOT:-${TMPDIR:-/tmp}/korvane-fail-$(basename "$0" .sh)-$xs_script.png}"
    timeout 20 import -window root "$work/fail.png" 2>/dev/null &&
      cp "$work/fail.png" "$shot_copy" && echo "screen at the failure: $shot_copy" || true
    cat "$work/korvane.log" 2>/dev/null || true
    if grep -q 'could not connect to display' "$work/korvane.log" 2>/dev/null; then
      for log in "$work"/xvfb-*.log; do echo "--- $log (DISPLAY=$DISPLAY)"; cat "$log"; done
    fi
  } >&2
  [ "$BASHPID" = "$xs_script" ] || kill -USR1 "$xs_script"
  exit 1
}

# xwininfo and import given no window id, or a garbled one, wait for a
# click on the screen to choose the window: a test would hang. Every id
# goes through xs_id first, every call is bounded in time.
xs_id() {  # xs_id ID WHAT: fails unless ID is a window id
  [[ "$1" =~ ^(0x[0-9a-fA-F]+|[0-9]+)$ ]] || fail "$2: no window id ('$1')"
}
xs_wininfo() {  # xs_wininfo ID: xwininfo's report on the window
  xs_id "$1" "xwininfo"
  timeout 10 xwininfo -id "$1" || fail "xwininfo -id $1 answered nothing within 10 s (status $?)"
}
xs_size() {  # xs_size ID: "width height" of the window's client area
  local info
  info=$(xs_wininfo "$1")
  awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}' <<<"$info"
}
xs_shot() {  # xs_shot ID FILE: a screenshot of the window
  xs_id "$1" "a screenshot"
  timeout 20 import -window "$1" "$2" || fail "no screenshot of window $1 within 20 s"
}
# xs_focus ID: the keyboard focus to the window; fails if the window does
# not have it within 15 s (xdotool's --sync gives up silently then).
xs_focus() {
  local now
  xs_id "$1" "the focus"
  timeout 20 xdotool windowfocus --sync "$1" || fail "xdotool windowfocus $1 failed or took over 20 s"
  now=$(timeout 5 xdotool getwindowfocus) || fail "no answer to getwindowfocus"
  [ "$((now))" = "$(($1))" ] ||
    fail "window $1 ($(timeout 5 xdotool getwindowname "$1" 2>/dev/null)) did not take the focus; it is on $now ($(timeout 5 xdotool getwindowname "$now" 2>/dev/null))"
}
# What Korvane's output may never hold: reports of the sanitizers, of
# glibc's heap checks, of a death by signal or an abort.
xs_fault_pattern='AddressSanitizer|LeakSanitizer|ThreadSanitizer|MemorySanitizer|UndefinedBehaviorSanitizer|runtime error:|heap-use-after-free|heap-buffer-overflow|stack-buffer-overflow|use-after-poison|double free|malloc\(\)|free\(\):|realloc\(\):|munmap_chunk|corrupted|Segmentation fault|Aborted|stack smashing|terminate called|pure virtual method|ASSERT failure|ASSERT:|^==[0-9]+==ERROR'

# xs_check_korvane [exited-ok]: the last check of every real-display test.
# Korvane still runs (the test left it running) or, with exited-ok (the
# test closed it), ends within 30 s with status 0; and its output holds no
# sanitizer or heap report. A second wait for the same process is not
# possible: after this check the test does not wait for Korvane itself.
xs_check_korvane() {
  local status=0
  if [ "${1:-}" = exited-ok ]; then
    for _ in $(seq 1 300); do kill -0 "$korvane" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$korvane" 2>/dev/null && fail "Korvane did not end (the test closed it)"
    wait "$korvane" || status=$?
    [ "$status" -eq 0 ] || fail "Korvane ended with status $status$([ "$status" -gt 128 ] && echo " (signal $((status - 128)))")"
  else
    # A fault that follows the last input comes within a moment.
    sleep 1
    if ! kill -0 "$korvane" 2>/dev/null; then
      wait "$korvane" || status=$?
      fail "Korvane is no longer running (status $status$([ "$status" -gt 128 ] && echo ", signal $((status - 128))"))"
    fi
  fi
  if grep -aEn "$xs_fault_pattern" "$work/korvane.log" >"$work/faults" 2>/dev/null; then
    fail "Korvane's output holds a fault report: $(head -n 5 "$work/faults")"
  fi
  echo "Korvane: $([ "${1:-}" = exited-ok ] && echo "ended with status 0" || echo "still running"), no fault report in its output"
}

# Qt titles its pop-up menus with the application name, as it does the
# message boxes without a title of their own. Menus are told apart by
# bypassing the window manager (override-redirect), which dialogs and the
# progress pop-up do not.
is_menu() { timeout 10 xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }
titled() {  # titled NAME: ids of the visible windows (menus left out) with that exact title
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    is_menu "$id" || echo "$id"
  done
}
# window and gone wait at most 20 s by the clock, however slowly each look
# goes on a loaded machine.
window() {  # window NAME: id of the visible window with that exact title
  local id end=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$end" ]; do
    id=$(titled "$1" | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ -z "$korvane" ] || kill -0 "$korvane" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# shows NAME: a window with that title comes on screen, looked for without
# a pause, about as long as window waits: for a window that may stay only
# a moment (the pop-up of a short fill), which window's 0.1 s steps miss.
shows() {
  local end=$((SECONDS + 20))
  for _ in $(seq 1 1000); do
    [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0
    [ "$SECONDS" -lt "$end" ] || return 1
  done
  return 1
}
gone() {  # gone NAME: no visible window with that title is left
  local end=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$end" ]; do
    [ -z "$(titled "$1")" ] && return 0
    sleep 0.1
  done
  return 1
}

# until_gone NAME SECONDS: waits for the window to go, at most SECONDS
# (longer than gone's 10 s, for a window that stays while work is done).
until_gone() {
  local end=$(($(date +%s) + $2))
  while xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$end" ] || return 1
    kill -0 "$korvane" 2>/dev/null || return 1
    sleep 0.1
  done
}

shown_menu() {  # the id of a pop-up menu of Korvane's on screen, if any
  local id
  for id in $(xdotool search --onlyvisible --pid "$korvane" 2>/dev/null); do
    is_menu "$id" && { echo "$id"; return 0; }
  done
  return 1
}
menu_shown() { shown_menu >/dev/null; }  # true while one of Korvane's pop-up menus is on screen
menus_shown() {  # the number of Korvane's pop-up menus on screen (a submenu counts apart)
  local id n=0
  for id in $(xdotool search --onlyvisible --pid "$korvane" 2>/dev/null); do
    ! is_menu "$id" || n=$((n + 1))
  done
  echo "$n"
}
# xs_wait_menus N WHAT: waits at most 10 s until N of Korvane's pop-up
# menus are on screen (0: none); fails with WHAT otherwise.
xs_wait_menus() {
  local end=$((SECONDS + 10))
  until [ "$(menus_shown)" = "$1" ]; do
    [ "$SECONDS" -lt "$end" ] || fail "$2 ($(menus_shown) menus on screen, not $1)"
    sleep 0.1
  done
}

# xs_open_menu X: clicks the title of the main window's menu at X pixels
# from the menu bar's left and waits until that menu is shown, so that the
# keys that follow go to it.
xs_open_menu() {
  local end=$((SECONDS + 10))
  while menu_shown && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done  # the last menu is gone
  xs_focus "$main"
  xdotool mousemove --window "$main" "$1" 10 click 1
  end=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$end" ]; do
    menu_shown && return 0
    sleep 0.1
  done
  fail "the menu at x=$1 did not open"
}

# xs_logon_dialog USER: Logon > Connect by mouse, USER typed, the password
# box left with the deployment's default password, Connect pressed; what
# the logon answers is the caller's. Sets main to the main window's id and
# logon to the dialog's.
xs_logon_dialog() {
  main=$(window Project1) || fail "the main window did not appear"
  # "Logon" sits at the left of the menu bar.
  xs_open_menu 20
  xdotool key Down Return
  logon=$(window Login) || fail "the logon dialog did not open"
  xs_focus "$logon"
  # Focus starts in the host box (127.0.0.1 already).
  xdotool key Tab ctrl+a && xdotool type --delay 20 "$1"
  xdotool key Tab Tab space
}

# xs_logon USER: xs_logon_dialog USER, then the success message answered.
xs_logon() {
  xs_logon_dialog "$1"
  local ok
  ok=$(window OK) || fail "no success message after Connect"
  xs_focus "$ok"
  xdotool key Return
  gone OK || fail "the success message stayed"
  gone Login || fail "the logon dialog stayed open"
}

# xs_start_report USER PASSWORD: the main window at 0,0, 800 x 600, the
# grid as a report (the settings file); Xvfb started, Korvane started with
# PASSWORD as the logon's default, and logged on as USER (xs_logon).
xs_start_report() {
  mkdir -p "$XDG_CONFIG_HOME/Korvane"
  printf '[Settings]\nViewMode=3\nMainLeft=0\nMainTop=0\nMainWidth=12000\nMainHeight=9000\n' \
    >"$XDG_CONFIG_HOME/Korvane/Korvane.ini"
  xs_start_xvfb
  export KORVANE_DEFAULT_LOGON_PASSWORD=$2
  xs_start_korvane
  xs_logon "$1"
}

# Shots of the main window (also copied to $KORVANE_SHOT_DIR when set) and
# what is read from them: shot NAME takes $work/NAME.png; crop NAME BOX
# SUFFIX cuts BOX (WxH+X+Y) out of it; colours NAME BOX counts the colours
# in BOX.
shot() { xs_shot "$main" "$work/$1.png"; [ -z "${KORVANE_SHOT_DIR:-}" ] || cp "$work/$1.png" "$KORVANE_SHOT_DIR/"; }
crop() { convert "$work/$1.png" -crop "$2" +repage "$work/$1-$3.png"; }
colours() { convert "$work/$1.png" -crop "$2" +repage -format %k info:; }
# ae A B BOX: the number of pixels that differ in BOX between shots A and B.
ae() {
  crop "$1" "$3" box; crop "$2" "$3" box
  local n; n=$(compare -metric AE "$work/$1-box.png" "$work/$2-box.png" null: 2>&1 || true)
  echo "${n%% *}"
}
# The clipboard's text (xclip), and a known text put in it, so that a copy
# that copies nothing shows.
clipboard() { timeout 10 xclip -o -selection clipboard 2>/dev/null || true; }
mark_clipboard() { printf 'no copy yet' | timeout 10 xclip -i -selection clipboard >/dev/null 2>&1 || true; }
# open_database NAME: clicks the expander of the database's node (at the
# caller's expander_x and db_y in the main window) and waits for a table
# node to show below it (in the caller's table_box).
open_database() {
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" "$expander_x" "$db_y" click 1
  for _ in $(seq 1 50); do
    shot expanded
    [ "$(colours expanded "$table_box")" -gt 2 ] && return 0
    sleep 0.1
  done
  fail "no table node below $1 after a click on its expander"
}
# copied_first_row: clicks the grid's first row (at the caller's id_x and
# first_row_y in the main window), copies it, prints the clipboard.
copied_first_row() {
  mark_clipboard
  xdotool mousemove --window "$main" "$id_x" "$first_row_y" click 1
  sleep 0.3
  xdotool key ctrl+c
  sleep 0.3
  clipboard
}

# xs_save_as PATH: answers the "Save as CSV" file dialog that was just
# asked for with PATH typed and Enter; waits for the file and for the
# dialog to go.
xs_save_as() {
  local dialog
  dialog=$(window "Save as CSV") || fail "no file dialog after Save as CSV…"
  xs_focus "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  xdotool key Return
  for _ in $(seq 1 100); do [ -s "$1" ] && break; sleep 0.1; done
  [ -s "$1" ] || fail "no file at $1 after Enter"
  gone "Save as CSV" || fail "the file dialog stayed"
}
