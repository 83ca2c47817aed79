#!/usr/bin/env bash
# "Export animation..." on real windows: two entries zoomed to 2x are
# exported from the picture frame's menu through the save chooser, and the
# GIF it writes decodes to both entries at twice their size, at the
# preview's speed. Every wait is bounded.
#   editor_animation_export_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2/editor-animation-export
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo import convert identify python3
mkdir -p "$artifacts"

write_solid_bitmaps <<BITMAPS
$work/red.bmp 8 8 220 30 30
$work/blue.bmp 8 8 40 50 230
BITMAPS
# GTK's chooser keeps its settings and the files it gave in the home folder:
# here they start afresh, and stay in the run's own folder.
export GSETTINGS_BACKEND=memory XDG_DATA_HOME="$work/data"
mkdir "$work/data"

start_velmora "$velmora"
open_editor
for colour in red blue; do
  click_in "$editor" 162 287; sleep 0.1  # picture edit 1023
  xdotool key ctrl+a
  xdotool type --delay 2 "$work/$colour.bmp"
  click_in "$editor" 60 287; sleep 0.1   # "&Add"
done
shots=editor-animation-export
click_in "$editor" 40 24  # the first entry of the list, which takes the keyboard
xdotool key plus
expect_editor_pixel 308 123 zoomed "srgb(220,30,30)" "+ did not zoom to 2x"

# The frame's menu: Speed, Zoom, Background, Play, Onion skin, Pin this
# frame, Export animation...
xdotool mousemove --window "$editor" 314 123 click 3
wait_for_menu || fail "the picture frame's menu did not open"
menu_key Down 5 || fail "the menu did not take the keyboard"  # Speed
for _ in 1 2 3 4 5 6; do menu_key Down || fail "the menu did not answer Down"; done
import -window root "$artifacts/menu.png"
xdotool key Return

answer_chooser_with "$work/walk.gif" "$artifacts/chooser.png" || fail "Export animation... opened no save chooser"
dismiss_message "$artifacts/written.png" || fail "no box said the animation was written"
[ -s "$work/walk.gif" ] || fail "no GIF was written"

frames=$(identify -format "%n\n" "$work/walk.gif" | head -1)
[ "$frames" = 2 ] || fail "the GIF holds $frames frames, not 2"
size=$(identify -format "%wx%h\n" "$work/walk.gif" | head -1)
[ "$size" = 16x16 ] || fail "the GIF is $size, not the entries at 2x (16x16)"
delay=$(identify -format "%T\n" "$work/walk.gif" | head -1)
[ "$delay" = 10 ] || fail "a frame of the GIF lasts $delay hundredths, not 10 (10 frames a second)"
for case in "0 srgb(220,30,30)" "1 srgb(40,50,230)"; do
  set -- $case
  shown=$(convert "$work/walk.gif[$1]" -coalesce -alpha off -format "%[pixel:p{15,15}]" info:)
  [ "$shown" = "$2" ] || fail "frame $1 of the GIF shows $shown, not $2"
done

close_editor_and_exit || exit 1
echo "e2e: Export animation... wrote the list zoomed 2x as a GIF through the save chooser"
