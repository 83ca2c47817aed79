#!/usr/bin/env bash
# The editor opens where it was left in the run before, under openbox: moved
# and resized, it opens there at that size; maximised, it opens maximised,
# and restored it goes back to the size it had before. Every wait is bounded.
#   window_placement_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2/window-placement
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo xprop import
mkdir -p "$artifacts"
e2e_label="e2e (openbox)"

start_window_manager openbox || fail "the window manager did not start"

# Where the editor's client area is: X Y WIDTH HEIGHT.
placed() {
  xwininfo -id "$editor" | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
maximized() { xprop -id "$editor" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
# Waits, about three seconds at most, until the editor is placed at $1.
wait_until_placed() {
  for _ in $(seq 30); do
    [ "$(placed)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
# A double click on the editor's caption, which openbox maximises or
# restores a window with.
double_click_caption() {
  local x y
  read -r x y _ < <(placed)
  xdotool mousemove $((x + 100)) $((y - 10)) click --repeat 2 --delay 80 1
}
# The editor closed with Escape (its Close moves as it grows), then the program.
close_and_exit() {
  xdotool windowfocus --sync "$editor" key Escape
  wait_until_gone "Kinestrip Creator" || fail "the editor did not close"
  xdotool windowfocus --sync "$main"
  click_in "$main" 369 201  # "&Exit"
  wait_for_exit "$pid" || fail "the program did not end after Exit"
  wait "$pid" || fail "velmora exited with status $?"
}

start_velmora "$velmora"
open_editor
xdotool windowmove "$editor" 300 200
sleep 0.3
xdotool windowsize "$editor" 600 450
wait_until_placed "300 200 600 450" || fail "the editor could not be moved and resized: $(placed)"
close_and_exit

start_velmora "$velmora"
open_editor
wait_until_placed "300 200 600 450" || fail "the editor did not open where it was left: $(placed)"
import -window root "$artifacts/opened-where-left.png"
double_click_caption
for _ in $(seq 30); do maximized && break; sleep 0.1; done
maximized || fail "the editor could not be maximised"
close_and_exit

start_velmora "$velmora"
open_editor
for _ in $(seq 30); do maximized && break; sleep 0.1; done
maximized || fail "the editor left maximised did not open maximised: $(placed)"
sleep 0.5
import -window root "$artifacts/opened-maximized.png"
double_click_caption
wait_until_placed "300 200 600 450" || fail "the editor restored did not go back to where it was: $(placed)"
close_and_exit
echo "e2e (openbox): the editor opened where it was left, at its size, and maximised when it was"
