#!/usr/bin/env bash
# Files dropped on the kinestrip editor's list from a file manager, in the
# real program on a virtual X display: a drag source of our own (xdnd_source,
# speaking XDND as file managers do) drops two bitmaps, one with a space in
# its name, on the list's first entry; they go in before it, which "&Make"
# shows: the strip holds green, blue, then red. A drop of what cannot be
# added (a file of another computer, one that is not there) brings one error
# box, and the source hears the drop is done while the box is up. Then the first entry is
# dragged with the mouse past the last, and "&Make" with "&Replace" writes
# blue, red, green. With no window manager or under openbox. Every wait is
# bounded.
#   editor_drop_e2e.sh VELMORA XDND_SOURCE ARTIFACT_DIR [none|openbox]
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
xdnd_source=$2
wm=${4:-none}
artifacts=$3/drop-$wm
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo xprop import python3
mkdir -p "$artifacts"
e2e_label="e2e ($wm)"

start_window_manager "$wm" || fail "the window manager did not start"
write_solid_bitmaps <<BITMAPS
$work/red.bmp 64 48 220 30 30
$work/green.bmp 64 48 30 200 40
$work/deep blue.bmp 64 48 40 50 230
BITMAPS

start_velmora "$velmora"
open_editor

click_in "$editor" 162 287  # picture edit 1023 (69, 170, 79, 14)
xdotool type --delay 2 "$work/red.bmp"
click_in "$editor" 60 287   # "&Add"
sleep 0.2

# The list (0, 11, 96, 139 dialog units) starts 18 pixels down: its first
# entry's middle is about 24 pixels down, 40 in.
left=$(xwininfo -id "$editor" | awk '/Absolute upper-left X:/ {print $4}')
top=$(xwininfo -id "$editor" | awk '/Absolute upper-left Y:/ {print $4}')
# Held over the list a moment first: a bar marks where they would go, at
# the top of the first entry (the list's box starts at y = 19).
XDND_HOLD_MS=1500 "$xdnd_source" "$editor" $((left + 40)) $((top + 24)) "$work/green.bmp" "$work/deep blue.bmp" &
source_pid=$!
sleep 0.7
import -window "$editor" "$artifacts/editor-drop-held.png"
mark=$(convert "$artifacts/editor-drop-held.png" -format "%[pixel:p{124,20}]" info:)
wait "$source_pid" || fail "the drop was not taken"
case $mark in
  black | "gray(0)" | "srgb(0,0,0)") ;;
  *) fail "no bar marked where the files held over the list would go: (124, 20) is $mark" ;;
esac
sleep 0.3
import -window "$editor" "$artifacts/editor-drop.png"

"$xdnd_source" "$editor" $((left + 40)) $((top + 24)) "file://elsewhere.example/tmp/a.png" "$work/missing.bmp" &
source_pid=$!
wait_for_window Error >/dev/null || fail "a drop of what cannot be added brought no error box"
wait "$source_pid" || fail "the drop source was not told the drop was done while the error box was up"
dismiss_message "$artifacts/editor-drop-refused.png" Error || fail "the drop's error box did not close"

# Whether strip.ks holds one 64x48 frame of each colour given as R,G,B, in order.
strip_holds() {
  python3 - "$work/strip.ks" "$@" <<'PYTHON'
import sys
data = open(sys.argv[1], "rb").read()
colours = [bytes(int(v) for v in c.split(",")) for c in sys.argv[2:]]
assert len(data) == len(colours) * 9240, len(data)
for i, colour in enumerate(colours):
    assert data[i * 9240 + 24:(i + 1) * 9240] == colour * 3072, f"frame {i}"
PYTHON
}

click_in "$editor" 384 282  # output edit 1001
xdotool type --delay 2 "$work/strip.ks"
click_in "$editor" 423 313  # "&Make"
dismiss_message || fail "Make did not report success, or its message box did not close"

strip_holds 30,200,40 40,50,230 220,30,30 || fail "strip.ks does not hold green, blue, red"

# Green, the first entry, dragged below the last one.
click_in "$editor" 40 24
sleep 0.2
xdotool mousemove --window "$editor" 40 24 mousedown 1
sleep 0.1
xdotool mousemove --window "$editor" 40 45
sleep 0.1
xdotool mousemove --window "$editor" 40 90
sleep 0.1
xdotool mouseup 1
sleep 0.3
click_in "$editor" 423 313  # "&Make"
question=""
for _ in $(seq 50); do
  question=$(xdotool search --onlyvisible --name "^Kinestrip Creator\$" 2>/dev/null | grep -v "^$editor\$" | head -1 || true)
  [ -n "$question" ] && break
  sleep 0.1
done
[ -n "$question" ] || fail "Make did not ask about the strip that holds frames"
import -window "$question" "$artifacts/editor-replace-question.png"
click_in "$question" 258 73  # "&Replace" (147, 38, 50, 14)
dismiss_message || fail "Make with Replace did not report success, or its message box did not close"

strip_holds 40,50,230 220,30,30 30,200,40 || fail "strip.ks does not hold blue, red, green"
kill "$pid" 2>/dev/null || true
echo "e2e ($wm): files dropped on the list went in where they were dropped, and a dragged entry moved"
