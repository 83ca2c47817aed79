#!/usr/bin/env bash
# The file chooser on real windows, from the editor's picture "Select": it
# opens in the current folder the first time, and in the folder of the file
# last chosen after that (a name typed there is taken from that folder); the
# file chosen lands in the picture field, and Add shows it. Every wait is
# bounded.
#   file_chooser_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$(realpath "$1")
artifacts=$2
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo import convert python3
mkdir -p "$artifacts"
fail() { echo "e2e: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/start" "$work/later"
write_solid_bitmaps <<BITMAPS
$work/start/first.bmp 8 8 200 40 40
$work/later/second.bmp 8 8 40 40 200
BITMAPS

# The chooser: a window of the program's own class, GTK's, not FLTK's.
wait_for_chooser() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --classname '^velmora$' 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Chooses, with the editor's picture "Select", the file of that name: typed,
# it is taken from the folder the chooser is in.
choose_by_name() {  # NAME SCREENSHOT
  click_in "$editor" 246 286  # picture "Select"
  chooser=$(wait_for_chooser) || fail "the chooser did not open"
  sleep 1  # the chooser lists its folder
  import -window "$chooser" "$artifacts/$2"
  xdotool windowfocus --sync "$chooser"
  xdotool key ctrl+l  # the location, its text selected: what is typed replaces it
  sleep 0.3
  xdotool type --delay 20 "$1"
  sleep 0.3
  xdotool key Return
  wait_until_gone_id "$chooser" || fail "the chooser did not close on $1"
}
wait_until_gone_id() {
  for _ in $(seq 50); do
    xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
    sleep 0.1
  done
  return 1
}
shots=file-chooser
add_and_show() {  # COLOUR WHY
  click_in "$editor" 60 287  # "&Add"
  sleep 0.3
  click_in "$editor" 40 24   # the first entry
  expect_editor_pixel 314 123 "$3" "$1" "$2"
  click_in "$editor" 60 312  # "&Remove"
}

# GTK's chooser keeps its settings and the files it gave in the home
# folder: here they start afresh, and stay in the run's own folder.
export GSETTINGS_BACKEND=memory XDG_DATA_HOME="$work/data"
mkdir "$work/data"
cd "$work/start"
start_velmora "$velmora"
open_editor
choose_by_name first.bmp chooser-first.png
add_and_show "srgb(200,40,40)" "the chooser did not open in the current folder" first
# A file chosen from another folder, by its whole path: the next chooser
# opens there.
choose_by_name "$work/later/second.bmp" chooser-typed.png
add_and_show "srgb(40,40,200)" "the typed path did not reach the picture field" typed
mv "$work/later/second.bmp" "$work/later/third.bmp"
choose_by_name third.bmp chooser-again.png
add_and_show "srgb(40,40,200)" "the chooser did not open in the folder of the file chosen last" again

close_editor_and_exit || exit 1
echo "e2e: the chooser opened in the current folder, then where the last file was chosen"
