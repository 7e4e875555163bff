#!/usr/bin/env bash
# The installed program, not the build's: cmake --install into a DESTDIR,
# the tree moved elsewhere, then checked as a user would meet it:
#   - the files of the layout, the run path and binding at load;
#   - the desktop entry passes desktop-file-validate;
#   - a C program built against quarvo.pc runs;
#   - korvane itself under Xvfb, started through the menu entry's Exec
#     line, with an empty HOME and no registry variable: its main window,
#     logon, a table large enough for the progress pop-up, and the pop-up's
#     bar drawn, so ProgressBar2 came from the installation's registry;
#     afterwards no user registry exists.
#   installed_test.sh BUILD_DIR CMAKE [CONSUMER_CFLAGS...]
build=${1:?usage: installed_test.sh BUILD_DIR CMAKE [CONSUMER_CFLAGS...]}
cmake=${2:?usage: installed_test.sh BUILD_DIR CMAKE [CONSUMER_CFLAGS...]}
consumer_flags=("${@:3}")
source "$KORVANE_SOURCE_DIR/explorer/tests/datapath/xsession.sh" "$build/bin"

# --- Install and move ---------------------------------------------------------
# The install's list of files in the build folder stays the user's own.
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp -p "$manifest" "$work/manifest"
DESTDIR="$work/dest" "$cmake" --install "$build" --prefix /usr >"$work/install.log" \
  || { cat "$work/install.log"; fail "cmake --install failed"; }
if [ -f "$work/manifest" ]; then cp -p "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
prefix="$work/moved"
mv "$work/dest/usr" "$prefix"

for f in bin/korvane bin/korvane-regsvr lib/korvane/libQuarvo.so lib/korvane/libKorvaneRuntime.so \
         lib/korvane/libTondra.so lib/korvane/registry/components.tsv include/quarvo/quarvo.h \
         lib/pkgconfig/quarvo.pc share/applications/korvane.desktop share/man/man1/korvane.1 \
         share/icons/hicolor/scalable/apps/korvane.svg share/icons/hicolor/48x48/apps/korvane.png; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
dynamic=$(readelf -d "$prefix/bin/korvane")
grep -q 'RUNPATH.*\[\$ORIGIN/\.\./lib/korvane\]' <<<"$dynamic" || fail "run path of bin/korvane: $(grep -E 'RPATH|RUNPATH' <<<"$dynamic")"
grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "bin/korvane does not bind at load"
# The registry and quarvo.pc point into the tree they are in, not back
# into the build.
for f in lib/korvane/registry/components.tsv lib/pkgconfig/quarvo.pc; do
  ! grep -F "$build" "$prefix/$f" || fail "$f names the build folder"
done

verdict=$(desktop-file-validate "$prefix/share/applications/korvane.desktop" 2>&1) || true
[ -z "$verdict" ] || fail "desktop-file-validate: $verdict"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/korvane.1" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "the manual page: $man_warnings"

# A consumer of the bridge: quarvo.pc gives the header and the library, and
# the program finds the library through the run path the link recorded.
cat >"$work/consumer.c" <<'C'
#include <quarvo.h>
int main(void) { return Q_MyPing() == -1 ? 0 : 1; } /* -1: no connection */
C
# shellcheck disable=SC2046
cc "${consumer_flags[@]}" -o "$work/consumer" "$work/consumer.c" $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs quarvo) \
  || fail "building against quarvo.pc"
env -u LD_LIBRARY_PATH "$work/consumer" || fail "the program built against quarvo.pc did not run"

# --- The installed program in a real window ---------------------------------------
# A table large enough for the pop-up to stay a while, in a database that
# comes right after the tree's root.
sql <<'SQL'
DROP DATABASE IF EXISTS `0kv_installed`;
CREATE DATABASE `0kv_installed`;
USE `0kv_installed`;
CREATE TABLE numbers (n INT, half INT, label VARCHAR(16));
INSERT INTO numbers SELECT seq, seq DIV 2, CONCAT('row ', seq) FROM seq_1_to_1000000;
DROP USER IF EXISTS 'kv_installed'@'127.0.0.1';
CREATE USER 'kv_installed'@'127.0.0.1' IDENTIFIED BY 'installed-pw';
GRANT SELECT ON `0kv_installed`.* TO 'kv_installed'@'127.0.0.1';
SQL

# An empty home, no registry variable: only the installation's registry
# can tell where ProgressBar2 is.
export HOME="$work/empty-home"
mkdir -m 700 "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME KORVANE_REGISTRY_DIR KORVANE_SYSTEM_REGISTRY_DIR LD_LIBRARY_PATH

# Started the way a desktop starts it: the installed menu entry's Exec
# line, split into words, its field codes left out (no files or URLs are
# handed over, %% is a plain %), the program looked up on PATH with the
# installed bin folder first.
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$prefix/share/applications/korvane.desktop" | head -n 1)
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
mapfile -d '' exec_words < <(xargs printf '%s\0' <<<"$exec_line")
launch=()
for word in "${exec_words[@]}"; do
  [[ $word =~ ^%[fFuUdDnNickvm]$ ]] && continue
  launch+=("${word//%%/%}")
done
[ "${#launch[@]}" -gt 0 ] || fail "the desktop entry's Exec line names no program: $exec_line"
export PATH="$prefix/bin:$PATH"

xs_start_xvfb
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0"
export KORVANE_DEFAULT_LOGON_PASSWORD=installed-pw
QT_QPA_PLATFORM=xcb MYSQL_TCP_PORT=$port "${launch[@]}" >"$work/korvane.log" 2>&1 &
korvane=$!
pids+=("$korvane")
window Project1 >/dev/null || fail "the menu entry's Exec line ($exec_line) did not show Korvane's main window"
[ "$(readlink "/proc/$korvane/exe")" = "$prefix/bin/korvane" ] \
  || fail "the menu entry started $(readlink "/proc/$korvane/exe"), not $prefix/bin/korvane"

xs_logon kv_installed

# Root row, then down to the database, open it, down to its table.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 30 "${KORVANE_TREE_ROW_Y:-50}" click 1
sleep 0.3
xdotool key Down Right
sleep 0.5
xdotool key Down

# The pop-up shows while the grid fills. Once it is there, Korvane is held
# still (SIGSTOP) for each look, so that the screen holds what it drew. The
# looks are read once the pop-up is gone: reading them takes longer than
# the fill.
popup=
for _ in $(seq 1 1000); do
  popup=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1) || true
  [ -n "$popup" ] && break
  kill -0 "$korvane" 2>/dev/null || fail "Korvane ended"
  sleep 0.01
done
[ -n "$popup" ] || fail "the progress pop-up did not show"
# ProgressBar2 paints its bar and its text in blues (BarColour 0x800000);
# the pop-up's own background is grey. Counted: pixels whose blue stands
# well above their red and green.
blue_pixels() { convert "$1" -alpha off -fx '(b - max(r, g)) > 0.25' -format '%[fx:round(mean * w * h)]' info:; }
# A window that was never painted is all black (Xvfb's background).
unpainted() { [ "$(convert "$1" -alpha off -fx 'r + g + b == 0' -format '%[fx:mean > 0.9]' info:)" = 1 ]; }
looks=0
while [ "$looks" -lt 50 ]; do
  kill -STOP "$korvane"
  if ! xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1; then
    kill -CONT "$korvane"
    break
  fi
  eval "$(xdotool getwindowgeometry --shell "$popup")"
  looks=$((looks + 1))
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/popup-$looks.png"
  kill -CONT "$korvane"
  sleep 0.02
done
# The fill waits for the pop-up's first expose, so it is painted, bar
# included, before the rows come. The look with the longest bar counts.
bar_pixels=0 painted=0 best=0
for look in $(seq 1 "$looks"); do
  unpainted "$work/popup-$look.png" && continue
  [ "$painted" -gt 0 ] || painted=$look
  pixels=$(blue_pixels "$work/popup-$look.png")
  [ "$pixels" -gt "$bar_pixels" ] && bar_pixels=$pixels best=$look
done
[ -n "${KORVANE_SHOT_DIR:-}" ] && [ "$best" -gt 0 ] && cp "$work/popup-$best.png" "$KORVANE_SHOT_DIR/installed-popup.png"
echo "pop-up: $looks looks, painted from look $painted (0: never), $bar_pixels pixels of the bar's blues in look $best"
[ "$painted" -gt 0 ] || fail "the pop-up was never painted while it showed ($looks looks)"
[ "$bar_pixels" -gt 100 ] || fail "the pop-up shows no progress bar: ProgressBar2 was not created"
gone Form1 || fail "the progress pop-up stayed"
kill -0 "$korvane" 2>/dev/null || fail "Korvane ended"
# The control was created from the installed tree's Tondra (nothing but
# the registry lookup loads it).
grep -q " $prefix/lib/korvane/libTondra.so\$" "/proc/$korvane/maps" \
  || fail "ProgressBar2 was not created from $prefix/lib/korvane/libTondra.so (loaded: $(grep -o '/[^ ]*libTondra.so' "/proc/$korvane/maps" | sort -u))"

# The registration came from the installation: no user registry was made.
leftover=$(find "$HOME" -name components.tsv)
[ -z "$leftover" ] || fail "a user registry appeared: $leftover"
echo "installed tree: layout, run path, desktop entry, manual, quarvo.pc; ProgressBar2 from the installed Tondra"
