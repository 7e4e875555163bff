#!/usr/bin/env bash
# The server's reason for a refused logon, on a real display: Korvane on
# Xvfb, a wrong password typed into the logon dialog, and the refusal box
# (M6) opened with "Show Details..." through real key events. Checks from
# window sizes and a screenshot that the box grows a details part holding
# text, under its unchanged prompt, and closes with Escape.
#   servermessage_window.sh BIN_DIR
source "$(dirname "$0")/xsession.sh" "${1:?usage: servermessage_window.sh BIN_DIR}"

xs_start_xvfb
export KORVANE_DEFAULT_LOGON_PASSWORD=not-the-password
xs_start_korvane

xs_logon_dialog "$KORVANE_TEST_USER"

box=$(window 'FSsss!Nu merge \.\.\.') || fail "no refusal box after a wrong password"
xdotool windowfocus --sync "$box"
eval "$(xdotool getwindowgeometry --shell "$box")"
closed_height=$HEIGHT
# The focus starts on OK; the next button is "Show Details...".
xdotool key Tab space
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$box")"
[ "$HEIGHT" -gt $((closed_height + 40)) ] || fail "the box did not open its details ($closed_height -> $HEIGHT px)"

# The details part below the closed box: text on a plain field has many
# shades (anti-aliasing); an empty field has two or three.
import -window "$box" "$work/details.png"
details_box="$((WIDTH - 24))x$((HEIGHT - closed_height - 16))+12+$((closed_height + 8))"
shades=$(convert "$work/details.png" -crop "$details_box" +repage -format %k info:)
[ "$shades" -ge 8 ] || fail "the details part holds no text ($shades colours)"
prompt_shades=$(convert "$work/details.png" -crop "$((WIDTH - 80))x30+60+5" +repage -format %k info:)
[ "$prompt_shades" -ge 8 ] || fail "the prompt is gone ($prompt_shades colours)"
[ -n "${KORVANE_SHOT_DIR:-}" ] && cp "$work/details.png" "$KORVANE_SHOT_DIR/"

xdotool key Escape
gone 'FSsss!Nu merge \.\.\.' || fail "the refusal box stayed after Escape"
window Login >/dev/null || fail "the logon dialog closed with the refusal"
echo "real window: the refusal box opened its details ($closed_height -> $HEIGHT px, $shades colours)"
xs_check_korvane
