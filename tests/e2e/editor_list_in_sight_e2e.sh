#!/usr/bin/env bash
# The editor's list stays in sight on real windows, with no window manager
# or with openbox: a folder of twelve pictures added three times, every
# entry removed from the list scrolled to its end, then a folder of eight
# added, shows the eight, and a click on the first row selects the first.
# Every wait is bounded.
#   editor_list_in_sight_e2e.sh VELMORA ARTIFACT_DIR none|openbox
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
wm=$3
artifacts=$2/list-in-sight-$wm
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo xprop import convert python3
mkdir -p "$artifacts"
e2e_label="e2e ($wm)"

start_window_manager "$wm" || fail "the window manager did not start"

mkdir "$work/twelve" "$work/eight"
for i in $(seq 1 12); do printf '%s/%02d.bmp 8 8 200 40 %d\n' "$work/twelve" "$i" "$((10 * i))"; done | write_solid_bitmaps
for i in $(seq 1 8); do printf '%s/%02d.bmp 8 8 40 %d 200\n' "$work/eight" "$i" "$((100 + 10 * i))"; done |
  write_solid_bitmaps

add_folder() {
  click_client "$editor" 162 287; sleep 0.1  # picture edit (69, 170, 79, 14)
  xdotool key ctrl+a
  xdotool type --delay 2 "$1"
  click_client "$editor" 60 287  # "&Add" (14, 170, 53, 14)
  sleep 0.3
}

start_velmora "$velmora"
click_client "$main" 128 98  # "&Kinestrip Editor"
editor=$(wait_for_window "Kinestrip Creator") || fail "the editor did not open"
sleep 0.3
shots=list-in-sight
for _ in 1 2 3; do add_folder "$work/twelve"; done
click_client "$editor" 40 24  # the first entry
xdotool key shift+End
expect_editor_pixel 314 123 all-selected "srgb(200,40,120)" "Shift+End did not reach the last entry"
xdotool key Delete
sleep 0.3
add_folder "$work/eight"
# The first row shows an entry: its text is drawn in black across the row.
import -window "$editor" "$artifacts/$shots-eight-added.png"
text=$(convert "$artifacts/$shots-eight-added.png" -crop 90x10+4+19 -format "%[fx:minima.intensity<0.25]" info:)
[ "$text" = 1 ] || fail "the list shows no entry on its first row after the eight were added"
click_client "$editor" 40 24
expect_editor_pixel 314 123 first-clicked "srgb(40,110,200)" "a click on the first row did not select the first of the eight"

close_editor_and_exit || exit 1
echo "e2e ($wm): the list emptied while scrolled showed the entries added next"
