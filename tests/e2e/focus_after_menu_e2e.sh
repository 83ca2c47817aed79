#!/usr/bin/env bash
# The keyboard after a popup menu, on real windows, with no window manager
# or with openbox: the editor's list menu opened with a right click on an
# entry and dismissed with Escape leaves the keys with the list, so Delete
# removes the selected entry with the mouse away from the window; and the Preview goes on animating while its
# menu is open. Every wait is bounded.
#   focus_after_menu_e2e.sh VELMORA ARTIFACT_DIR none|openbox
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
wm=$3
artifacts=$2/focus-after-menu-$wm
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo xprop import convert python3
mkdir -p "$artifacts"
e2e_label="e2e ($wm)"

start_window_manager "$wm" || fail "the window manager did not start"
write_solid_bitmaps <<BITMAPS
$work/1-red.bmp 16 16 220 30 30
$work/2-green.bmp 16 16 30 200 40
$work/3-blue.bmp 16 16 40 50 230
BITMAPS

start_velmora "$velmora"
click_client "$main" 128 98  # "&Kinestrip Editor"
editor=$(wait_for_window "Kinestrip Creator") || fail "the editor did not open"
sleep 0.3
click_client "$editor" 162 287; sleep 0.1  # picture edit (69, 170, 79, 14)
xdotool type --delay 2 "$work"
click_client "$editor" 60 287  # "&Add": the three, in name order
sleep 0.3
shots=focus-after-menu

click_client "$editor" 40 36  # the second entry
expect_editor_pixel 314 123 second "srgb(30,200,40)" "the second entry is not shown"
x=$(xwininfo -id "$editor" | awk '/Absolute upper-left X:/ {print $4}')
y=$(xwininfo -id "$editor" | awk '/Absolute upper-left Y:/ {print $4}')
xdotool mousemove $((x + 40)) $((y + 36)) click 3
wait_for_menu || fail "no menu opened on a right click on the list"
menu_key Escape 3 || true
# Away from the editor: a display whose focus fell back to its root window
# would give the key to whatever lies under the mouse.
xdotool mousemove 1000 750
sleep 0.3
xdotool key Delete
click_client "$editor" 40 36
expect_editor_pixel 314 123 deleted "srgb(40,50,230)" "Delete after the menu did not remove the selected entry"

# The frame's menu over a playing preview: the frame goes on changing.
click_client "$editor" 325 313  # "&Preview" (187, 186, 60, 14)
sleep 0.3
xdotool mousemove $((x + 470)) $((y + 225)) click 3  # low right in the frame: the menu leaves its middle in sight
wait_for_menu || fail "no menu opened on a right click on the picture frame"
first=$(editor_pixel 314 123 menu-1)
changed=""
for _ in $(seq 20); do
  sleep 0.1
  [ "$(editor_pixel 314 123 menu-2)" != "$first" ] && { changed=yes; break; }
done
[ -n "$changed" ] || fail "the preview stood still while the menu was open ($first)"
menu_key Escape 3 || true
sleep 0.2
click_client "$editor" 325 313  # "&Preview" again: it stops

close_editor_and_exit || exit 1
echo "e2e ($wm): Delete after a menu removed the entry, and the preview played under a menu"
