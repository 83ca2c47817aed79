#!/usr/bin/env bash
# The editor's preview on real windows: + zooms the entry in view, Right
# steps to the next, the picture frame's right-click menu puts it on the
# checkerboard (chosen with the keyboard, as a menu lets one), and Space on
# the list starts and stops the animation. Every wait is bounded.
#   editor_preview_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo import convert python3
mkdir -p "$artifacts"

write_solid_bitmaps <<BITMAPS
$work/red.bmp 8 8 220 30 30
$work/blue.bmp 8 8 40 50 230
BITMAPS

start_velmora "$velmora"
open_editor
for colour in red blue; do
  click_in "$editor" 162 287; sleep 0.1  # picture edit 1023
  xdotool key ctrl+a
  xdotool type --delay 2 "$work/$colour.bmp"
  click_in "$editor" 60 287; sleep 0.1   # "&Add"
done

# The frame (99, 3, 222, 147) starts at (148, 4); its middle is (314, 123).
shots=editor-preview

click_in "$editor" 40 24  # the first entry of the list, which takes the keyboard
expect_editor_pixel 314 123 shown "srgb(220,30,30)" "the selected entry is not shown"
expect_editor_pixel 308 123 one "srgb(192,192,192)" "an 8-pixel picture at 1x is wider than 8"
xdotool key plus
expect_editor_pixel 308 123 zoomed "srgb(220,30,30)" "+ did not zoom to 2x"
xdotool key Right
expect_editor_pixel 314 123 stepped "srgb(40,50,230)" "Right did not step to the next entry"

xdotool mousemove --window "$editor" 314 123 click 3
wait_for_menu || fail "the picture frame's menu did not open"
import -window root "$artifacts/editor-preview-menu.png"
# Keys go to the menu one at a time, each once the last one shows.
menu_key Down 5 || fail "the menu did not take the keyboard"  # Speed
for key in Down Down Right Down; do  # Zoom, Background, its Dialog colour, Checkerboard
  menu_key "$key" || fail "the menu did not answer $key"
done
xdotool key Return
expect_editor_pixel 168 24 checkered "srgb(255,255,255)" "the checkerboard did not show"
expect_editor_pixel 176 24 checkered-dark "srgb(204,204,204)" "the checkerboard's squares do not alternate"

click_in "$editor" 40 24
xdotool key space
first=$(editor_pixel 314 123 running-1)
changed=""
for _ in $(seq 20); do
  sleep 0.1
  [ "$(editor_pixel 314 123 running-2)" != "$first" ] && changed=yes && break
done
[ -n "$changed" ] || fail "Space did not start the preview"
xdotool key space
wait_until_still "$editor" 314 123 >/dev/null || fail "Space did not stop the preview"

close_editor_and_exit || exit 1
echo "e2e: the preview zoomed, stepped, took the checkerboard from its menu, and ran on Space"
