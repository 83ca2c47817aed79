#!/usr/bin/env bash
# The file chooser on real windows, from the editor's picture "Select": it
# opens in the current folder the first time, and in the folder of the file
# last chosen after that (a name typed there is taken from that folder); the
# file chosen lands in the picture field, and Add shows it; a typed name of
# no file is refused and the chooser comes back; a folder typed is gone into.
# The chooser takes the keyboard as it opens, with no window manager too.
# Where GTK cannot start, FLTK's own chooser opens. Every wait is bounded.
#   file_chooser_e2e.sh VELMORA ARTIFACT_DIR [none|openbox]
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$(realpath "$1")
wm=${3:-none}
artifacts=$2/chooser-$wm
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo xprop import convert python3
mkdir -p "$artifacts"
e2e_label="e2e ($wm)"

start_window_manager "$wm" || fail "the window manager did not start"
mkdir "$work/start" "$work/later" "$work/inner"
write_solid_bitmaps <<BITMAPS
$work/start/first.bmp 8 8 200 40 40
$work/later/second.bmp 8 8 40 40 200
$work/inner/inner.bmp 8 8 40 200 40
BITMAPS

# Chooses, with the editor's picture "Select", the file of that name: typed,
# it is taken from the folder the chooser is in.
choose_by_name() {  # NAME SCREENSHOT
  click_in "$editor" 246 286  # picture "Select"
  type_in_chooser "$@"
}
# The same in the chooser that is open, or about to open.
type_in_chooser() {  # NAME SCREENSHOT
  chooser=$(wait_for_chooser) || fail "the chooser did not open"
  sleep 1  # the chooser lists its folder
  import -window "$chooser" "$artifacts/$2"
  # Nothing lies over its file list: the editor, raised as a warning closed,
  # once went over the chooser that came next, and showed there unpainted.
  case $(convert "$artifacts/$2" -format "%[pixel:p{240,200}]" info:) in
    black | "gray(0)" | "srgb(0,0,0)") fail "a window covers the chooser for $1 (see $2)" ;;
  esac
  chooser_has_keyboard || fail "the chooser for $1 did not take the keyboard"
  xdotool key ctrl+l  # the location, its text selected: what is typed replaces it
  sleep 0.3
  xdotool type --delay 20 "$1"
  sleep 0.3
  xdotool key Return
  wait_until_gone_id "$chooser" || fail "the chooser did not close on $1"
}
# Whether the chooser has the keyboard, within five seconds: a chooser that
# opens without it takes no typing until it is clicked.
chooser_has_keyboard() {
  for _ in $(seq 50); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$chooser" ] && return 0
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

# A typed name that names no file is refused in a warning, and the chooser
# comes back to correct it.
choose_by_name missing.bmp chooser-missing.png
dismiss_message "$artifacts/warning-missing.png" Open || fail "a name that names no file was not refused"
type_in_chooser third.bmp chooser-corrected.png
add_and_show "srgb(40,40,200)" "the corrected name did not reach the picture field" corrected
# Refused by its whole path, the name's own folder is where the chooser
# comes back: a name typed then is taken from there.
choose_by_name "$work/start/missing.bmp" chooser-missing-elsewhere.png
dismiss_message "$artifacts/warning-missing-elsewhere.png" Open || fail "a whole path of no file was not refused"
type_in_chooser first.bmp chooser-back-elsewhere.png
add_and_show "srgb(200,40,40)" "the chooser did not come back in the folder of the name refused" elsewhere

# A folder's path typed and entered opens that folder: a name typed next is
# taken from there, and no warning says the folder is no file.
click_in "$editor" 246 286  # picture "Select"
chooser=$(wait_for_chooser) || fail "the chooser did not open for a folder"
sleep 1
xdotool key ctrl+l
sleep 0.3
xdotool type --delay 20 "$work/inner"
sleep 0.3
xdotool key Return
sleep 1
xwininfo -id "$chooser" 2>/dev/null | grep -q IsViewable || fail "the chooser closed on a typed folder"
for id in $(xdotool search --onlyvisible --name '^Open$' 2>/dev/null); do
  [ "$id" = "$chooser" ] || fail "a typed folder was refused as a file"
done
type_in_chooser inner.bmp chooser-in-folder.png
add_and_show "srgb(40,200,40)" "the name typed after a folder was not taken from that folder" in-folder

close_editor_and_exit || exit 1

# Where GTK cannot start (told here to use a display server that is not
# there), FLTK's own chooser opens in its place.
GDK_BACKEND=wayland start_velmora "$velmora"
open_editor
click_in "$editor" 246 286  # picture "Select"
own=$(wait_for_window Open) || fail "no chooser opened where GTK cannot start"
class=$(xprop -id "$own" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "FLTK", "FLTK"' ] || fail "the chooser where GTK cannot start is not FLTK's: $class"
sleep 0.5
import -window "$own" "$artifacts/chooser-fltk.png"
click_client "$own" 443 356  # "Cancel"
wait_until_gone_id "$own" || fail "FLTK's chooser did not close on Cancel"
close_editor_and_exit || exit 1
echo "e2e ($wm): the chooser opened in the current folder, then where the last file was chosen, and in a folder typed; a missing file was refused; FLTK's opened where GTK could not start"
