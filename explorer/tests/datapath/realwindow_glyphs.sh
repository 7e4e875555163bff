#!/usr/bin/env bash
# Every glyph of a value drawn, on a real X11 display under a real window
# manager (openbox on Xvfb, the xcb platform plugin): a grid cell and a tree
# node holding a_b__c_ show their underscores, in the report view with its
# grid lines, at the default font size and at 1.5 times it (a screen of
# 144 dpi). No font is assumed: the value is compared with the same letters
# without underscores (abc, and abd to measure the rows' pitch), drawn in
# the next rows of the same view. The underscores sit below the letters,
# so the ink of a_b__c_ reaches lower under its row's top than the ink of
# abc under its own; a grid line or a clip over the row's lowest pixels
# leaves the two the same.
#   realwindow_glyphs.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_glyphs.sh BIN_DIR}"
set -E
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

sql <<'SQL'
DROP DATABASE IF EXISTS kv_glyph;
CREATE DATABASE kv_glyph;
CREATE TABLE kv_glyph.a_b__c_ (v INT);
CREATE TABLE kv_glyph.abc (v INT);
CREATE TABLE kv_glyph.abd (v VARCHAR(20));
INSERT INTO kv_glyph.abd VALUES ('a_b__c_'), ('abc'), ('abd');
DROP USER IF EXISTS 'kv_glyph'@'127.0.0.1';
CREATE USER 'kv_glyph'@'127.0.0.1' IDENTIFIED BY 'glyph-pw';
GRANT SELECT ON kv_glyph.* TO 'kv_glyph'@'127.0.0.1';
SQL

# ink_rows FILE X Y W H: the pixel rows of that part of the picture that
# hold a dark (text-coloured) pixel, top to bottom. The grid lines, the
# header and the background are lighter than half.
ink_rows() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -threshold 50% -negate -scale "1x$5!" -depth 8 txt:- |
    awk -F'[,:]' 'NR > 1 && $0 !~ /gray\(0\)/ { print $2 }'
}

# check_view NAME FILE X Y W H: the last three rows of text there are
# a_b__c_, abc and abd, whose rows are as tall as each other (the views'
# rows are uniform). abc and abd have the same ink (no glyph below the
# baseline); a_b__c_'s row, above them, must have ink lower under its top.
check_view() {
  local name=$1 rows
  rows=$(ink_rows "$2" "$3" "$4" "$5" "$6")
  # The runs of inked rows: the last two are abc and abd.
  read -r top2 bottom2 top3 < <(awk 'NR > 1 && $1 > prev + 1 { tops[++n] = $1; bottoms[n - 1] = prev }
      NR == 1 { tops[++n] = $1 } { prev = $1 } END { bottoms[n] = prev; print tops[n - 1], bottoms[n - 1], tops[n] }' <<<"$rows")
  [ -n "${top3:-}" ] || fail "$name: no rows of text found"
  local pitch=$((top3 - top2)) top1 low1
  top1=$((top2 - pitch))
  low1=$(awk -v a="$top1" -v b="$top2" '$1 >= a && $1 < b { low = $1 } END { print low + 0 }' <<<"$rows")
  echo "$name: rows $pitch px apart; the ink of a_b__c_ ends $((low1 - top1)) px below the top of its letters, that of abc $((bottom2 - top2)) px"
  [ "$((low1 - top1))" -gt "$((bottom2 - top2))" ] ||
    fail "$name: the underscores of a_b__c_ are not drawn (its ink ends as high as that of abc)"
}

xs_start_xvfb
xs_start_wm
export KORVANE_DEFAULT_LOGON_PASSWORD=glyph-pw
mkdir -p "$XDG_CONFIG_HOME/Korvane"

for dpi in 96 144; do
  # 800 x 600 (in the 96 dpi units) at the screen's corner, report view.
  printf '[Settings]\nViewMode=3\nMainLeft=0\nMainTop=0\nMainWidth=12000\nMainHeight=9000\n' >"$XDG_CONFIG_HOME/Korvane/Korvane.ini"
  export QT_FONT_DPI=$dpi
  scale() { echo $(($1 * dpi / 96)); }  # a place in the 96 dpi units, in pixels
  xs_start_korvane
  xs_logon kv_glyph
  # The tree: kv_glyph expanded with the keys (its tables a_b__c_, abc,
  # abd the last three nodes), the root then selected, far from them.
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" "$(scale 30)" "$(scale 500)" click 1
  xdotool key Home Down Down Right Home
  # The grid from the query dialog: a_b__c_, abc, abd in rows 1 to 3.
  xdotool key ctrl+q
  query=$(window "Send Quey") || fail "the query dialog did not open"
  xdotool windowfocus --sync "$query"
  xdotool type --delay 10 "SELECT v FROM kv_glyph.abd"
  xdotool key Return
  until_gone "Send Quey" 30 || fail "the query dialog stayed"
  until_gone Form1 30 || fail "the progress pop-up stayed"
  xdotool mousemove 1270 1010  # the pointer away: no hover mark
  sleep 0.8
  import -window "$main" "$work/glyphs-$dpi.png"
  [ -z "${KORVANE_SHOT_DIR:-}" ] || cp "$work/glyphs-$dpi.png" "$KORVANE_SHOT_DIR/"
  # The tree's text, right of its branch marks; the grid's first column,
  # inside its grid lines (the list view starts at 2625 + 40 twips).
  check_view "tree, $dpi dpi" "$work/glyphs-$dpi.png" "$(scale 40)" "$(scale 50)" "$(scale 120)" "$(scale 300)"
  check_view "grid, $dpi dpi" "$work/glyphs-$dpi.png" "$(scale 182)" "$(scale 45)" "$(scale 55)" "$(scale 200)"
  if [ "$dpi" = 96 ]; then
    xs_frame_close "$main"
    xs_check_korvane exited-ok
  fi
done
xs_check_korvane
echo "real window: the underscores of a_b__c_ drawn in the grid and the tree at 96 and 144 dpi"
