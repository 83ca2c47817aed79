#!/usr/bin/env bash
# Windows that behave, in the real program on a virtual X display, with no
# window manager or with openbox: an edit clicked into stays drawn (white);
# the Preview dialog stays in front of the main window while arrow keys are
# pressed and its owner is clicked, and Escape closes it and both About
# boxes, whose buttons may not take the focus; the editor's picture frame
# shows a small picture after a large one with none of the large one's
# margin left. Every wait is bounded.
#   windows_e2e.sh VELMORA ARTIFACT_DIR none|openbox
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2/windows-$3
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo xprop import convert python3
mkdir -p "$artifacts"
wm=$3
e2e_label="e2e ($wm)"

start_window_manager "$wm" || fail "the window manager did not start"

write_solid_bitmaps <<BITMAPS
$work/large.bmp 200 150 220 30 30
$work/small.bmp 20 20 30 60 230
BITMAPS

pixel_of() {  # the colour at (x, y) of the window's client area, from a screenshot saved as $4
  import -window "$1" "$4"
  # ImageMagick names the colours of an all-grey picture gray(N).
  convert "$4" -format "%[pixel:p{$2,$3}]" info: | sed 's/^gray(\([0-9]*\))$/srgb(\1,\1,\1)/'
}
# The same once it is $5, or what it still is after 3 s.
pixel_becomes() {
  local shown
  for _ in $(seq 15); do
    shown=$(pixel_of "$1" "$2" "$3" "$4")
    [ "$shown" = "$5" ] && break
    sleep 0.2
  done
  echo "$shown"
}
# The main window's other top-level window of the same title: the Preview.
preview_of() {
  xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | grep -vx "$main" | head -1
}

"$velmora" &
pid=$!
main=$(wait_for_window Velmora) || fail "the main window did not appear"
sleep 0.5

# Pixel centres from the templates' dialog units (x × 6/4, y × 13/8).
# "Model folder:" edit (223, 21, 86, 14): clicked, it keeps its white box.
click_client "$main" 398 45
sleep 0.4
shown=$(pixel_becomes "$main" 455 45 "$artifacts/clicked-edit.png" "srgb(255,255,255)")
[ "$shown" = "srgb(255,255,255)" ] || fail "the clicked edit shows $shown, not white"

# "&Preview" (242, 38, 69, 14) opens the Preview dialog, titled as the main window.
click_client "$main" 414 72
preview=
for _ in $(seq 100); do
  preview=$(preview_of)
  [ -n "$preview" ] && break
  sleep 0.1
done
[ -n "$preview" ] || fail "the Preview dialog did not open"
sleep 0.4
# The pointer rests on the main window, where the keys go with no window manager.
xdotool mousemove $(($(xwininfo -id "$main" | awk '/Absolute upper-left X:/ {print $4}') + 470)) \
  $(($(xwininfo -id "$main" | awk '/Absolute upper-left Y:/ {print $4}') + 215))
xdotool key Right Up Left Right
sleep 0.4
import -window root "$artifacts/preview-after-arrows.png"
above "$preview" "$main" || fail "the main window came in front of the Preview after the arrow keys"
# A click on the owner brings the modal dialog forward, never the owner.
click_client "$main" 470 140
sleep 0.4
import -window root "$artifacts/preview-after-owner-click.png"
above "$preview" "$main" || fail "a click on the main window put it in front of the Preview"
[ -n "$(preview_of)" ] || fail "the Preview closed on a click on its owner"
xdotool key Escape
for _ in $(seq 100); do
  [ -z "$(preview_of)" ] && break
  sleep 0.1
done
[ -z "$(preview_of)" ] || fail "Escape did not close the Preview"

# "About Velmora" (183, 101, 127, 14): Escape closes it.
click_client "$main" 369 175
about=$(wait_for_window "About Velmora") || fail "the About box did not open"
sleep 0.3
import -window root "$artifacts/about.png"
above "$about" "$main" || fail "the About box is behind the main window"
xdotool key Escape
wait_until_gone "About Velmora" || fail "Escape did not close the About box"

# "&Kinestrip Editor" (13, 54, 146, 14).
sleep 0.3
click_client "$main" 128 98
editor=$(wait_for_window "Kinestrip Creator") || fail "the editor did not open"
sleep 0.4
above "$editor" "$main" || fail "the editor is behind the main window"
for picture in large small; do
  click_client "$editor" 162 287  # picture edit (69, 170, 79, 14)
  sleep 0.1
  xdotool key ctrl+a
  xdotool type --delay 2 "$work/$picture.bmp"
  click_client "$editor" 60 287   # "&Add" (14, 170, 53, 14)
  sleep 0.2
done
# The list (0, 11, 96, 139) shows the two entries from its top.
click_client "$editor" 60 24
[ "$(pixel_becomes "$editor" 230 60 "$artifacts/editor-large.png" "srgb(220,30,30)")" = "srgb(220,30,30)" ] ||
  fail "the large picture is not shown"
click_client "$editor" 60 38
[ "$(pixel_becomes "$editor" 314 123 "$artifacts/editor-small.png" "srgb(30,60,230)")" = "srgb(30,60,230)" ] ||
  fail "the small picture is not shown"
margin=$(pixel_of "$editor" 230 60 "$artifacts/editor-small.png")
[ "$margin" = "srgb(192,192,192)" ] || fail "the frame's margin shows $margin, not the frame's background"

# The editor's "A&bout" (215, 207, 50, 14): Escape closes it.
click_client "$editor" 360 347
about=$(wait_for_window "About Kinestrip editor") || fail "the editor's About box did not open"
sleep 0.3
above "$about" "$editor" || fail "the editor's About box is behind the editor"
xdotool key Escape
wait_until_gone "About Kinestrip editor" || fail "Escape did not close the editor's About box"

sleep 0.3
click_client "$editor" 437 347  # "&Close" (267, 207, 50, 14)
wait_until_gone "Kinestrip Creator" || fail "the editor did not close"
sleep 0.3
click_client "$main" 369 201  # "&Exit"
wait_for_exit "$pid" || fail "the program did not end after Exit"
wait "$pid" || fail "velmora exited with status $?"
pid=
echo "e2e ($wm): fields stay drawn, modal dialogs stay in front and close on Escape, the frame is cleared"
