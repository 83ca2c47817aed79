#!/usr/bin/env bash
# Undo and the kept list on real windows, with no window manager or with
# openbox: a folder of six pictures added, every entry deleted, Ctrl+Z
# bringing them back, and the editor closed and opened again showing the
# same list. Every wait is bounded.
#   editor_undo_kept_e2e.sh VELMORA ARTIFACT_DIR none|openbox
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
wm=$3
artifacts=$2/undo-kept-$wm
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo xprop import convert python3
mkdir -p "$artifacts"
e2e_label="e2e ($wm)"
shots=undo-kept

start_window_manager "$wm" || fail "the window manager did not start"

mkdir "$work/walk"
for i in $(seq 1 6); do printf '%s/walk%d.bmp 8 8 %d 60 200\n' "$work/walk" "$i" "$((30 * i))"; done |
  write_solid_bitmaps

# Whether the list's first row shows an entry: its text is drawn in black across the row.
first_row_shows() {
  import -window "$editor" "$artifacts/$shots-$1.png"
  convert "$artifacts/$shots-$1.png" -crop 90x10+4+19 -format "%[fx:minima.intensity<0.25]" info:
}

open_the_editor() {
  click_client "$main" 128 98  # "&Kinestrip Editor"
  editor=$(wait_for_window "Kinestrip Creator") || fail "the editor did not open"
  sleep 0.3
}

start_velmora "$velmora"
open_the_editor
click_client "$editor" 162 287; sleep 0.1  # picture edit (69, 170, 79, 14)
xdotool key ctrl+a
xdotool type --delay 2 "$work/walk"
click_client "$editor" 60 287  # "&Add" (14, 170, 53, 14)
sleep 0.3

click_client "$editor" 40 24  # the first entry
xdotool key ctrl+a
xdotool key Delete
sleep 0.3
[ "$(first_row_shows deleted)" = 0 ] || fail "Delete left entries in the list"
expect_editor_pixel 314 123 cleared "srgb(192,192,192)" "the frame kept a picture of a deleted entry"
xdotool key ctrl+z
# Back, selected as they were, the first the caret and in the frame.
expect_editor_pixel 314 123 undone "srgb(30,60,200)" "Ctrl+Z did not bring the first entry back into the frame"
[ "$(first_row_shows undone)" = 1 ] || fail "Ctrl+Z did not bring the entries back"

click_client "$editor" 437 347  # "&Close" (267, 207, 50, 14)
wait_until_gone "Kinestrip Creator" || fail "the editor did not close"
kept="$XDG_STATE_HOME/velmora/editor-list"
[ "$(grep -c '^entry' "$kept")" = 6 ] || fail "the kept list does not hold the six entries: $(cat "$kept")"

open_the_editor
[ "$(first_row_shows reopened)" = 1 ] || fail "the list did not come back when the editor opened again"
click_client "$editor" 40 84  # the sixth entry, rows of 12 pixels from 19
expect_editor_pixel 314 123 sixth-again "srgb(180,60,200)" "the sixth entry is not walk6"

close_editor_and_exit || exit 1
echo "e2e ($wm): Ctrl+Z brought back a deleted list, and the list came back with the editor"
