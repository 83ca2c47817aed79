#!/usr/bin/env bash
# The kinestrip editor in the real program on a virtual X display: opened
# from the main window, three bitmaps added by typing their paths, "&Make"
# writing a three-frame kinestrip file ("Created!" in a box titled
# "Message"), the preview animating the "Picture :" frame (two screenshots a
# few ticks apart differ there), stopped (the frame then stands still and
# keeps its picture when the window is drawn again), and "&Close" going back
# to the main window. Every wait is bounded.
#   editor_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool import convert python3
mkdir -p "$artifacts"

# Three 64 × 48 bitmaps of one colour each: red, green, blue.
write_solid_bitmaps <<BITMAPS
$work/red.bmp 64 48 220 30 30
$work/green.bmp 64 48 30 200 40
$work/blue.bmp 64 48 40 50 230
BITMAPS

start_velmora "$velmora"

# Pixel centres from the templates' dialog units (x × 6/4, y × 13/8).
open_editor

type_into() {  # replaces the text of the edit whose centre is at (x, y)
  click_in "$editor" "$1" "$2"
  sleep 0.1
  xdotool key ctrl+a
  xdotool type --delay 2 "$3"
}

for colour in red green blue; do
  type_into 162 287 "$work/$colour.bmp"  # picture edit 1023 (69, 170, 79, 14)
  click_in "$editor" 60 287              # "&Add" (14, 170, 53, 14)
  sleep 0.1
done
type_into 384 282 "$work/strip.ks"       # output edit 1001 (226, 167, 60, 14)
click_in "$editor" 423 313               # "&Make" (250, 186, 64, 14)
dismiss_message "$artifacts/editor-created.png" || fail "Make did not report success, or its message box did not close"

# Three records of {64, 48, 1, 24, 1, 9216} and 9216 bytes of red, green, blue.
python3 - "$work/strip.ks" <<'PYTHON' || fail "strip.ks does not hold the three frames"
import struct, sys
data = open(sys.argv[1], "rb").read()
colours = [(220, 30, 30), (30, 200, 40), (40, 50, 230)]
assert len(data) == 3 * (24 + 9216), len(data)
for i, colour in enumerate(colours):
    record = data[i * 9240:(i + 1) * 9240]
    assert struct.unpack("<6i", record[:24]) == (64, 48, 1, 24, 1, 9216), record[:24]
    assert record[24:] == bytes(colour) * 3072, f"frame {i} pixels"
PYTHON

# The middle of the "Picture :" frame (99, 3, 222, 147): where each bitmap lies.
centre_colour() {
  import -window "$editor" "$1"
  convert "$1" -format '%[pixel:p{314,123}]' info:
}

xdotool windowfocus --sync "$editor"
click_in "$editor" 325 313  # "&Preview" (187, 186, 60, 14)
sleep 0.35
first=$(centre_colour "$artifacts/editor-preview-1.png")
second=$first
for _ in $(seq 20); do
  sleep 0.1
  second=$(centre_colour "$artifacts/editor-preview-2.png")
  [ "$second" != "$first" ] && break
done
[ "$second" != "$first" ] || fail "the preview did not change the frame ($first)"
for shown in "$first" "$second"; do
  case "$shown" in
    "srgb(220,30,30)" | "srgb(30,200,40)" | "srgb(40,50,230)") ;;
    *) fail "the frame shows $shown, not one of the bitmaps" ;;
  esac
done

click_in "$editor" 325 313  # "Stop Preview"
stopped=$(wait_until_still "$editor" 314 123) || fail "the preview did not stop"
# The picture is drawn once; it must survive the window being drawn again.
xdotool windowunmap --sync "$editor"
xdotool windowmap --sync "$editor"
sleep 0.3
[ "$(centre_colour "$artifacts/editor-repainted.png")" = "$stopped" ] || fail "a repaint lost the picture"

close_editor_and_exit || exit 1
echo "e2e: the editor made a three-frame strip and animated it"
