#!/usr/bin/env bash
# While GTK's file chooser is open (its own loop on its own connection, ours
# standing still), the editor under it is drawn again wherever the chooser
# uncovers it: moved over the editor and away again, it leaves no trace on
# it, as the window manager's frame of its first place once stayed there.
# What is clicked on the editor meanwhile is dropped, not acted on once the
# chooser closes: a click on Close there once closed the editor after it.
#   chooser_uncovers_e2e.sh VELMORA ARTIFACT_DIR [none|openbox]
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$(realpath "$1")
wm=${3:-none}
artifacts=$2/chooser-uncovers-$wm
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo import convert compare
mkdir -p "$artifacts"
e2e_label="e2e ($wm)"

start_window_manager "$wm" || fail "the window manager did not start"
export GSETTINGS_BACKEND=memory XDG_DATA_HOME="$work/data"
mkdir "$work/data"
cd "$work"
start_velmora "$velmora"
open_editor

# The editor's file list and picture frame: what the chooser lies over as it
# opens, away from the Select button that takes the focus on its click.
region=480x255+0+0
shown_region() {  # SCREENSHOT
  import -window "$editor" "$artifacts/$1"
  convert "$artifacts/$1" -crop "$region" +repage "$artifacts/region-$1"
}
shown_region before.png

click_in "$editor" 246 286  # picture "Select"
chooser=$(wait_for_chooser) || fail "the chooser did not open"
sleep 1  # the chooser lists its folder, the window manager places it
# Over the editor's top left, then off it to the bottom right of the screen.
xdotool windowmove "$chooser" 40 40
sleep 0.5
xdotool windowmove "$chooser" 600 480
# Drawn within about three seconds, on a busy machine too.
for _ in $(seq 15); do
  sleep 0.2
  shown_region uncovered.png
  differing=$(compare -metric AE "$artifacts/region-before.png" "$artifacts/region-uncovered.png" null: 2>&1 || true)
  [ "$differing" = 0 ] && break
done
import -window root "$artifacts/screen-chooser-moved.png"
[ "$differing" = 0 ] ||
  fail "the editor was not drawn again where the chooser uncovered it: $differing pixels differ (see uncovered.png)"

# Close, clicked while the chooser is open, is not pressed once it closes.
click_in "$editor" 437 347  # "&Close"
sleep 0.5
xdotool windowfocus --sync "$chooser" key Escape
wait_until_gone_id "$chooser" || fail "the chooser did not close on Escape"
sleep 1
xwininfo -id "$editor" 2>/dev/null | grep -q IsViewable ||
  fail "a click on Close made while the chooser was open closed the editor after it"
import -window root "$artifacts/screen-chooser-closed.png"

close_editor_and_exit || exit 1
echo "e2e ($wm): the editor was drawn again where the chooser uncovered it, and took no click while it was open"
