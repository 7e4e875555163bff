# Shared machinery for the real-window tests: sourced, not run.
# Korvane in a real X11 window: Xvfb and the xcb platform plugin, real input
# events through XTEST, pixels from screenshots.
#
#   source xsession.sh BIN_DIR   sets bin, port, work; sql, fail, window,
#                                gone, until_gone, xs_start_xvfb, xs_start_korvane,
#                                xs_open_menu, xs_logon_dialog, xs_logon
set -euo pipefail
bin=${1:?usage: source xsession.sh BIN_DIR}
for tool in Xvfb xdotool xwininfo import convert mariadb; do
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

# A private home: settings and the component registry stay in it.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_RUNTIME_DIR="$work/home/runtime" KORVANE_REGISTRY_DIR="$work/home/registry"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$KORVANE_REGISTRY_DIR" && mkdir -m 700 "$XDG_RUNTIME_DIR"

# xs_start_xvfb: Xvfb picks a free display itself and writes its number
# once it is ready; DISPLAY is set to it.
xs_start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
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

fail() {
  echo "FAIL: $*"
  import -window root "$work/fail.png" 2>/dev/null && cp "$work/fail.png" "${KORVANE_FAIL_SHOT:-/tmp/korvane-realwindow-fail.png}" || true
  cat "$work/korvane.log" 2>/dev/null || true
  exit 1
}
# Qt titles its pop-up menus with the application name, as it does the
# message boxes without a title of their own. Menus are told apart by
# bypassing the window manager (override-redirect), which dialogs and the
# progress pop-up do not.
is_menu() { xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }
titled() {  # titled NAME: ids of the visible windows (menus left out) with that exact title
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    is_menu "$id" || echo "$id"
  done
}
window() {  # window NAME: id of the visible window with that exact title
  local id
  for _ in $(seq 1 100); do
    id=$(titled "$1" | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ -z "$korvane" ] || kill -0 "$korvane" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
gone() {  # gone NAME: no visible window with that title is left
  for _ in $(seq 1 100); do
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

menu_shown() {  # true while one of Korvane's pop-up menus is on screen
  local id
  for id in $(xdotool search --onlyvisible --pid "$korvane" 2>/dev/null); do
    is_menu "$id" && return 0
  done
  return 1
}

# xs_open_menu X: clicks the title of the main window's menu at X pixels
# from the menu bar's left and waits until that menu is shown, so that the
# keys that follow go to it.
xs_open_menu() {
  for _ in $(seq 1 100); do menu_shown || break; sleep 0.1; done  # the last menu is gone
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" "$1" 10 click 1
  for _ in $(seq 1 100); do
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
  xdotool windowfocus --sync "$logon"
  # Focus starts in the host box (127.0.0.1 already).
  xdotool key Tab ctrl+a && xdotool type --delay 20 "$1"
  xdotool key Tab Tab space
}

# xs_logon USER: xs_logon_dialog USER, then the success message answered.
xs_logon() {
  xs_logon_dialog "$1"
  local ok
  ok=$(window OK) || fail "no success message after Connect"
  xdotool windowfocus --sync "$ok"
  xdotool key Return
  gone OK || fail "the success message stayed"
  gone Login || fail "the logon dialog stayed open"
}
