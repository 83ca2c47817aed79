#!/usr/bin/env bash
# Access keys on real windows, with no window manager or with openbox: Alt+K
# in the main window opens the editor, Alt+A adds the picture typed, Alt+M
# makes the strip, and in the box that asks whether to append to the strip
# made or replace it, Alt+R replaces it. Every wait is bounded.
#   access_keys_e2e.sh VELMORA ARTIFACT_DIR none|openbox
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
wm=$3
artifacts=$2/access-keys-$wm
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo xprop import python3
mkdir -p "$artifacts"
e2e_label="e2e ($wm)"

start_window_manager "$wm" || fail "the window manager did not start"
echo "$work/red.bmp 16 16 220 30 30" | write_solid_bitmaps

start_velmora "$velmora"
xdotool windowfocus --sync "$main" key alt+k
editor=$(wait_for_window "Kinestrip Creator") || fail "Alt+K did not open the editor"
sleep 0.3
click_client "$editor" 162 287; sleep 0.1  # picture edit (69, 170, 79, 14)
xdotool type --delay 2 "$work/red.bmp"
xdotool key alt+a
click_client "$editor" 384 282; sleep 0.1  # output edit (226, 167, 60, 14)
xdotool type --delay 2 "$work/strip.ks"
xdotool key alt+m
dismiss_message "$artifacts/created.png" || fail "Alt+M did not make the strip"
[ "$(stat -c %s "$work/strip.ks")" = $((24 + 16 * 16 * 3)) ] || fail "the strip made does not hold the one frame"

xdotool windowfocus --sync "$editor" key alt+m
box=$(wait_for_other_window "Kinestrip Creator" "$editor") || fail "the second Make did not ask whether to append or replace"
sleep 0.3
import -window "$box" "$artifacts/append-or-replace.png"
xdotool key alt+r
wait_until_gone_id "$box" || fail "Alt+R did not close the box"
dismiss_message "$artifacts/replaced.png" || fail "the strip replaced was not reported"
[ "$(stat -c %s "$work/strip.ks")" = $((24 + 16 * 16 * 3)) ] || fail "Alt+R appended to the strip, not replaced it"

close_editor_and_exit || exit 1
echo "e2e ($wm): Alt+K, Alt+A and Alt+M worked their buttons, and Alt+R replaced the strip"
