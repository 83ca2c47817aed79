#!/usr/bin/env bash
# Windows that resize on real windows, with no window manager or with
# openbox: the editor made larger draws a larger list and picture frame, its
# picture in the frame's new middle; the main window is a fixed size with no
# maximise, and a message box a dialog of a fixed size; under openbox the
# editor may be maximised. Every wait is bounded.
#   windows_resize_e2e.sh VELMORA ARTIFACT_DIR none|openbox
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
wm=$3
artifacts=$2/windows-resize-$wm
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo xprop import convert python3
mkdir -p "$artifacts"
e2e_label="e2e ($wm)"

start_window_manager "$wm" || fail "the window manager did not start"
echo "$work/red.bmp 16 16 220 30 30" | write_solid_bitmaps

# Fixed: the size hints' least and greatest sizes are one, and the window
# manager is given no maximise (the Motif hints' functions lack 16).
fixed_size() {  # WINDOW WHAT
  local hints
  hints=$(xprop -id "$1" WM_NORMAL_HINTS)
  local least greatest
  least=$(sed -n 's/.*minimum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
  greatest=$(sed -n 's/.*maximum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
  [ -n "$least" ] && [ "$least" = "$greatest" ] || fail "$2 may be resized: $hints"
  local functions
  functions=$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= [0-9a-fx]*, \([0-9a-fx]*\),.*/\1/p')
  [ -n "$functions" ] && [ $((functions & 16)) = 0 ] || fail "$2 may be maximised (Motif functions '$functions')"
  # And the window manager took it so.
  if [ "$wm" = openbox ]; then
    local allowed=""
    for _ in $(seq 20); do
      allowed=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS)
      grep -q _NET_WM_ACTION_CLOSE <<<"$allowed" && break
      sleep 0.1
    done
    ! grep -q "_NET_WM_ACTION_MAXIMIZE\|_NET_WM_ACTION_RESIZE" <<<"$allowed" || fail "openbox lets $2 be resized: $allowed"
  fi
}

start_velmora "$velmora"
fixed_size "$main" "the main window"
click_client "$main" 128 98  # "&Kinestrip Editor"
editor=$(wait_for_window "Kinestrip Creator") || fail "the editor did not open"
sleep 0.3
click_client "$editor" 162 287; sleep 0.1  # picture edit (69, 170, 79, 14)
xdotool type --delay 2 "$work/red.bmp"
click_client "$editor" 60 287  # "&Add"
sleep 0.2
click_client "$editor" 40 24
shots=windows-resize
expect_editor_pixel 314 123 opened "srgb(220,30,30)" "the picture is not shown"

# Under openbox the editor may be maximised, as it may be resized.
if [ "$wm" = openbox ]; then
  allowed=""
  for _ in $(seq 20); do
    allowed=$(xprop -id "$editor" _NET_WM_ALLOWED_ACTIONS)
    grep -q _NET_WM_ACTION_CLOSE <<<"$allowed" && break
    sleep 0.1
  done
  grep -q _NET_WM_ACTION_MAXIMIZE_HORZ <<<"$allowed" || fail "openbox does not let the editor be maximised: $allowed"
  grep -q _NET_WM_ACTION_RESIZE <<<"$allowed" || fail "openbox does not let the editor be resized: $allowed"
fi

# 481 × 360 opened; 250 and 200 pixels more: the list takes a third of the
# width, the frame the rest, both the height.
xdotool windowsize "$editor" 731 560
for _ in $(seq 30); do
  [ "$(xwininfo -id "$editor" | awk '/Width:/ {print $2}')" = 731 ] && break
  sleep 0.1
done
[ "$(xwininfo -id "$editor" | awk '/Width:/ {print $2}')" = 731 ] || fail "the editor could not be made larger"
expect_editor_pixel 200 400 list-larger "srgb(255,255,255)" "the list did not grow into the room gained"
expect_editor_pixel 480 223 picture-moved "srgb(220,30,30)" "the picture is not in the middle of the larger frame"

# A message box: a dialog, of a fixed size. "&Make" (250, 186, 64, 14)
# moved with the Output group, 250 right and 200 down; no output name is given.
click_client "$editor" 673 513
box=$(wait_for_window Error) || fail "Make with no output name said nothing"
fixed_size "$box" "the message box"
xprop -id "$box" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG ||
  fail "the message box is not of the dialog type: $(xprop -id "$box" _NET_WM_WINDOW_TYPE)"
xdotool windowfocus --sync "$box" key Return
wait_until_gone Error || fail "the message box did not close"

click_client "$editor" 687 547  # "&Close" (267, 207, 50, 14), moved as Make
wait_until_gone "Kinestrip Creator" || fail "the editor did not close"
xdotool windowfocus --sync "$main"
click_client "$main" 369 201  # "&Exit"
wait_for_exit "$pid" || fail "the program did not end after Exit"
wait "$pid" || fail "velmora exited with status $?"
echo "e2e ($wm): the editor grew its list and frame, the main window and a message box kept their size"
