#!/usr/bin/env bash
# Quitting while a logon given up with Cancel still runs, on a real X11
# display (Xvfb, the xcb platform plugin, real input through XTEST). The
# logon goes to a host of the test's own that takes the connection and
# never answers (the option files name its port), so the attempt given up
# goes on until the client library's connect timeout. Right after Cancel
# and its message the program is quit, once through Logon > Exit and once
# by closing the main window through its frame (WM_DELETE_WINDOW): each
# time it ends with status 0 within a few seconds, far sooner than the
# attempt would end, with no fault report, and the attempt's connection
# is closed by then.
#   realwindow_quitlogon.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_quitlogon.sh BIN_DIR}"
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "missing: python3-xlib (scripts/install-deps.sh installs it)"; exit 1; }
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

# The host: takes every connection, says nothing, and writes "taken" and
# "closed" (when the other side hangs up) with the time into its log.
/usr/bin/python3 - "$work/host" <<'PY' &
import select, socket, sys, time
log = open(sys.argv[1] + ".log", "a", buffering=1)
host = socket.socket()
host.bind(("127.0.0.1", 0))
host.listen(8)
open(sys.argv[1] + ".port", "w").write(str(host.getsockname()[1]))
taken = []
while True:
    ready, _, _ = select.select([host] + taken, [], [])
    for s in ready:
        if s is host:
            taken.append(host.accept()[0])
            log.write("taken %.3f\n" % time.monotonic())
        elif not s.recv(4096):
            taken.remove(s)
            s.close()
            log.write("closed %.3f\n" % time.monotonic())
PY
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/host.port" ] && break; sleep 0.05; done
[ -s "$work/host.port" ] || fail "the test's host did not start"
mkdir -p "$HOME"
printf '[korvane]\nport=%s\n' "$(cat "$work/host.port")" >"$HOME/.my.cnf"
now() { /usr/bin/python3 -c 'import time; print("%.3f" % time.monotonic())'; }
count() { grep -c "^$1 " "$work/host.log" 2>/dev/null || true; }

mkdir -p "$XDG_CONFIG_HOME/Korvane"
printf '[Settings]\nMainLeft=0\nMainTop=0\nMainWidth=12000\nMainHeight=9000\n' >"$XDG_CONFIG_HOME/Korvane/Korvane.ini"
xs_start_xvfb
export KORVANE_DEFAULT_LOGON_PASSWORD=rquit-pw

# A logon to the host, given up with Escape in the wait box; its message
# answered. Leaves the attempt running.
logon_given_up() {
  local taken box given
  taken=$(count taken)
  xs_logon_dialog kv_rquit
  for _ in $(seq 1 100); do [ "$(count taken)" -gt "$taken" ] && break; sleep 0.05; done
  [ "$(count taken)" -gt "$taken" ] || fail "the logon did not reach the test's host"
  box=$(window Korvane) || fail "no wait box under the logon"
  xs_focus "$box"
  xdotool key Escape
  for _ in $(seq 1 100); do timeout 10 xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || break; sleep 0.05; done
  given=$(window Korvane) || fail "no message after the logon was given up"
  [ "$given" != "$box" ] || fail "the wait box stayed after Cancel"
  xs_focus "$given"
  xdotool key Return
  gone Korvane || fail "the message stayed"
  [ "$(count closed)" -lt "$(count taken)" ] || fail "the attempt given up ended before the quit: nothing to test"
  # The logon dialog stays open; with no window manager it covers the
  # main window's menu bar.
  xdotool windowmove --sync "$logon" 300 300
}

# ended WHAT QUIT_AT: Korvane has ended with status 0 within 5 s of QUIT_AT,
# with no fault report, and the attempt's connection is closed.
ended() {
  xs_check_korvane exited-ok
  local end took
  end=$(now)
  took=$(awk -v a="$2" -v b="$end" 'BEGIN { printf "%d", (b - a) * 1000 }')
  [ "$took" -le 5000 ] || fail "$1: Korvane took $took ms to end"
  for _ in $(seq 1 20); do [ "$(count closed)" = "$(count taken)" ] && break; sleep 0.05; done
  [ "$(count closed)" = "$(count taken)" ] || fail "$1: the attempt's connection is still open after the end"
  echo "$1 with a logon given up still running: Korvane ended with status 0 within $took ms, the attempt's connection closed"
}

# ---- 1. Logon > Exit --------------------------------------------------------
xs_start_korvane
logon_given_up
quit_at=$(now)
xs_open_menu 20
xdotool key Down Down Down Return
ended "Logon > Exit" "$quit_at"

# ---- 2. The main window closed through its frame ---------------------------
xs_start_korvane
logon_given_up
quit_at=$(now)
xs_close_request "$main"
ended "A close through the frame" "$quit_at"

echo "real window: quitting while a logon given up still runs ends the program at once and closes the attempt"
