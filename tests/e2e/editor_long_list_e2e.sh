#!/usr/bin/env bash
# The editor's list when it holds more entries than it shows, on real
# windows: the keys move the selection (End to the last entry, Up back one,
# Shift+Up widening it), the entry chosen shows, a click on an entry of the
# list scrolled to its end leaves the list scrolled there, the last entry is
# not hidden under a horizontal scroll bar, Ctrl+Down and Delete move and
# remove entries, and entries dragged past its ends scroll it and go to its
# start or end. Every wait is bounded.
#   editor_long_list_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo import convert python3
mkdir -p "$artifacts"

# Sixty bitmaps of colours of their own, in a folder whose long name the
# list must shorten: shortened for a box narrower than the one drawn, such
# names came out a few pixels too wide and brought up a horizontal scroll
# bar over the last entry.
frames="$work/frames-of-the-hero-walking-to-the-left"
mkdir "$frames"
colour() { echo "$((40 + 3 * $1)) 200 $((240 - 3 * $1))"; }
for i in $(seq 1 60); do printf '%s/%02d.bmp 8 8 %s\n' "$frames" "$i" "$(colour "$i")"; done | write_solid_bitmaps

start_velmora "$velmora"
open_editor
click_in "$editor" 162 287; sleep 0.1  # picture edit 1023
xdotool key ctrl+a
xdotool type --delay 2 "$frames"
click_in "$editor" 60 287  # "&Add": the folder's pictures, in name order

shots=editor-long-list
shown_colour() { read -r red green blue <<<"$(colour "$1")"; echo "srgb($red,$green,$blue)"; }
# The picture frame's middle is (314, 123). Rows of the list are 12 pixels
# from y = 18; x = 124 lies right of every entry's text, left of the bar.
selected="srgb(0,0,128)"

click_in "$editor" 40 24  # the first entry, which takes the keyboard
expect_editor_pixel 314 123 first "$(shown_colour 1)" "the first entry is not shown"
xdotool key End
expect_editor_pixel 314 123 end "$(shown_colour 60)" "End did not select the last entry"
expect_editor_pixel 124 233 end-row "$selected" "the last entry is not in sight, selected, at the bottom of the list"
xdotool key Up
expect_editor_pixel 314 123 up "$(shown_colour 59)" "Up did not select the entry before"
xdotool key shift+Up
expect_editor_pixel 314 123 shift-up "$(shown_colour 58)" "Shift+Up did not move to the entry before"
expect_editor_pixel 124 221 shift-up-row "$selected" "Shift+Up did not keep the entry it left selected"
click_in "$editor" 40 200  # an entry of the list scrolled to its end: 57
expect_editor_pixel 314 123 clicked "$(shown_colour 57)" "the entry clicked is not shown"
expect_editor_pixel 124 197 clicked-row "$selected" "the list did not stay scrolled where it was clicked"

# Ctrl+Down and Delete are the editor's: they reach it from the list.
xdotool key Home
expect_editor_pixel 314 123 home "$(shown_colour 1)" "Home did not select the first entry"
xdotool key Down
expect_editor_pixel 314 123 down "$(shown_colour 2)" "Down did not select the next entry"
xdotool key ctrl+Down
expect_editor_pixel 124 47 moved-row "$selected" "Ctrl+Down did not move the entry down a row, selected"
click_in "$editor" 40 36  # the second row
expect_editor_pixel 314 123 moved-up "$(shown_colour 3)" "Ctrl+Down did not move the next entry up"
click_in "$editor" 40 48  # the third row
expect_editor_pixel 314 123 moved-down "$(shown_colour 2)" "the entry moved down is not on the third row"
xdotool key Delete
click_in "$editor" 40 48
expect_editor_pixel 314 123 deleted "$(shown_colour 4)" "Delete did not remove the selected entry"

# Entries dragged: a bar marks where they would go, and the list scrolls
# while the mouse waits above or below it, so that a place out of sight
# can be reached. Let go above the list, they go before the first entry
# in sight; below it, after the last.
drag_to() {  # FROM_Y TO_Y: a drag of the entry at FROM_Y, let go at TO_Y after the list scrolled
  xdotool mousemove --window "$editor" 40 "$1" mousedown 1
  xdotool mousemove --window "$editor" 40 $(($1 + ($2 > $1 ? 8 : -8)))
  sleep 0.1
  xdotool mousemove --window "$editor" 40 "$2"
  sleep 4  # the 59 entries scroll by, one each 50 ms
  xdotool mouseup 1
}
xdotool key End  # the last entry, colour 60, at the bottom of the list scrolled to its end
expect_editor_pixel 124 233 drag-from "$selected" "End did not select the last entry"
xdotool mousemove --window "$editor" 40 233 mousedown 1
# Scrolled to its end, the list's rows lie 12 pixels apart up from the
# last one's top at y = 229: the third row from the end starts at 205.
xdotool mousemove --window "$editor" 40 210  # over that row: the bar right above it
expect_editor_pixel 124 204 drag-mark "srgb(0,0,0)" "no bar marks where the dragged entry would go"
xdotool mousemove --window "$editor" 40 233
xdotool mouseup 1  # let go over itself: nothing moves
drag_to 233 8
click_in "$editor" 40 24  # the first row
expect_editor_pixel 314 123 dragged-up "$(shown_colour 60)" "an entry let go above the list did not go to its start"
drag_to 24 250
xdotool key End
expect_editor_pixel 314 123 dragged-down "$(shown_colour 60)" "an entry let go below the list did not go to its end"

close_editor_and_exit || exit 1
echo "e2e: the long list's keys moved its selection and its entries, it stayed scrolled where it was clicked, and dragged entries went out of sight"
