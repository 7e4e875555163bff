#!/usr/bin/env bash
# A table larger than the memory Korvane may take, on a real X11 display
# (Xvfb, the xcb platform plugin, real input through XTEST). Logged on,
# Korvane's address space is limited (prlimit --as) to what it holds then
# and some 100 MB more, less than the table's 300,000 rows of 200 bytes
# need twice over (the client library's copy and the grid's). A click on
# the table then brings a box that says the result did not fit in memory
# (whichever copy it was); Korvane answers; three statements sent from the
# query dialog afterwards each show their own value, read back from the
# clipboard. Plain builds only: the sanitizers reserve address space of
# their own (exit 77, skipped).
#   realwindow_memory.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_memory.sh BIN_DIR}"
command -v xclip >/dev/null || { echo "missing: xclip (scripts/install-deps.sh installs it)"; exit 1; }
command -v prlimit >/dev/null || { echo "missing: prlimit (util-linux)"; exit 1; }
if ldd "$bin/Korvane" | grep -q libasan; then
  echo "SKIP: a sanitized build reserves address space of its own"
  exit 77
fi

sql <<'SQL'
DROP DATABASE IF EXISTS kv_rmem;
CREATE DATABASE kv_rmem;
CREATE TABLE kv_rmem.big (v VARCHAR(200));
INSERT INTO kv_rmem.big SELECT REPEAT(CHAR(65 + seq % 26), 200) FROM kv_rmem.seq_1_to_300000;
DROP USER IF EXISTS 'kv_rmem'@'127.0.0.1';
CREATE USER 'kv_rmem'@'127.0.0.1' IDENTIFIED BY 'rmem-pw';
GRANT SELECT ON kv_rmem.* TO 'kv_rmem'@'127.0.0.1';
SQL

xs_start_xvfb
export KORVANE_DEFAULT_LOGON_PASSWORD=rmem-pw
xs_start_korvane
xs_logon kv_rmem

in_use=$(awk '/^VmSize:/ { print $2 * 1024 }' "/proc/$korvane/status")
limit=$((in_use + 100 * 1024 * 1024))
prlimit --pid "$korvane" --as="$limit" || fail "prlimit could not lower Korvane's limit"
echo "Korvane holds $((in_use >> 20)) MiB of address space; limited to $((limit >> 20)) MiB"

# The tree: root (y 47), information_schema (61), kv_rmem (75, its
# expander at x 31), its table (89) once open.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 31 75 click 1
sleep 0.5
xdotool mousemove --window "$main" 66 89 click 1
box=
for _ in 1 2 3 4 5 6; do box=$(window Korvane) && break; done
[ -n "$box" ] || fail "no box after the table that does not fit was opened"
kill -0 "$korvane" 2>/dev/null || fail "Korvane ended"
import -window "$box" "$work/box.png"
[ -z "${KORVANE_SHOT_DIR:-}" ] || cp "$work/box.png" "$KORVANE_SHOT_DIR/"
[ "$(convert "$work/box.png" -format %k info:)" -gt 8 ] || fail "the box shows nothing"
xdotool windowfocus --sync "$box"
xdotool key Return
gone Korvane || fail "the box stayed after Enter"

for value in 111 222 333; do
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+q
  query=$(window "Send Quey") || fail "the query dialog did not open"
  xdotool windowfocus --sync "$query"
  xdotool type --delay 10 "SELECT $value AS c$value"
  xdotool key Return
  until_gone "Send Quey" 30 || fail "the query dialog stayed after SELECT $value (a box instead of the result?)"
  mark_clipboard
  xdotool mousemove --window "$main" 200 64 click 1
  sleep 0.3
  xdotool key ctrl+c
  sleep 0.3
  copied=$(clipboard)
  echo "SELECT $value: the grid's first row copies as '$copied'"
  [ "$copied" = "$value" ] || fail "SELECT $value showed '$copied', not its own result"
done

xs_check_korvane
echo "real window: a table larger than memory told in a box; Korvane answered; the next three statements showed their own results"
