#!/usr/bin/env bash
# Starts the real program on a virtual X display and drives it with xdotool:
# the main window's size, title and icon, "About Velmora" and the system menu
# opening the About box, closing it, "&Exit" ending the program. Every wait
# is bounded. Runs on a display: on_display.sh gives it one.
#   velmora_e2e.sh VELMORA ARTIFACT_DIR
set -euo pipefail
velmora=$1
artifacts=$2
. "$(dirname "$0")/helpers.sh"
mkdir -p "$artifacts"

log="$artifacts/velmora.log"
: >"$log"
fail() {
  echo "e2e: $*" >&2
  if [ -n "${pid:-}" ]; then
    if kill -0 "$pid" 2>/dev/null; then
      echo "e2e: velmora is still running" >&2
    else
      status=0
      wait "$pid" || status=$?
      echo "e2e: velmora has ended with status $status" >&2
    fi
  fi
  echo "e2e: what velmora wrote on stderr:" >&2
  cat "$log" >&2
  exit 1
}
size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

"$velmora" 2>>"$log" &
pid=$!

main=$(wait_for_window Velmora) || fail "the main window did not appear"
[ "$(xdotool getwindowname "$main")" = "Velmora" ] || fail "title is $(xdotool getwindowname "$main")"
# Template 102 is 325 × 138 dialog units: 487 × 224 pixels.
[ "$(size_of "$main")" = "487x224" ] || fail "main window is $(size_of "$main"), not 487x224"
# The program icon is the window's icon, in both sizes.
icons=$(xprop -id "$main" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[ "$icons" = "Icon (32 x 32) Icon (16 x 16) " ] || fail "window icons are '$icons'"
sleep 0.3  # let the first frame be drawn before the screenshot
import -window "$main" "$artifacts/velmora-main.png"

# "About Velmora" lies at (183, 101, 127, 14) dialog units: centre (369, 175) pixels.
click_in "$main" 369 175
about=$(wait_for_window "About Velmora") || fail "the About box did not open"
[ "$(size_of "$about")" = "352x89" ] || fail "About box is $(size_of "$about"), not 352x89"
import -window "$about" "$artifacts/velmora-about.png"
# Its OK button: (178, 7, 50, 14) units, centre (304, 22).
click_in "$about" 304 22
wait_until_gone "About Velmora" || fail "the About box did not close"

# The system menu opens as a popup from a right click on the background and
# from Alt+Space; its last entry, "&About Velmora...", opens the About box.
for opener in "click 3" "key alt+space"; do
  # With no window manager nobody gives the focus back when the About box goes.
  xdotool windowfocus --sync "$main"
  sleep 0.2
  xdotool mousemove --window "$main" 3 220 $opener
  wait_for_menu || fail "the system menu ($opener) did not open"
  # From the top of the menu, Up wraps to its last entry; sent astray, to
  # the dialog, it only moves the focus.
  menu_key Up 5 || fail "the system menu ($opener) did not take the keyboard"
  xdotool key Return
  about=$(wait_for_window "About Velmora") || fail "the system menu ($opener) did not open the About box"
  click_in "$about" 304 22
  wait_until_gone "About Velmora" || fail "the About box did not close"
done

# "&Exit": (183, 117, 127, 14) units, centre (369, 201).
click_in "$main" 369 201
wait_for_exit "$pid" || fail "the program did not end after Exit"
wait "$pid" || fail "velmora exited with status $?"

# Enter in an edit (Tab moves the focus from "&Exit" to the model folder's
# edit) keeps the program open, so the typed fields are not lost; Escape
# then ends it.
"$velmora" 2>>"$log" &
pid=$!
main=$(wait_for_window Velmora) || fail "the main window did not appear again"
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 3 220 key Tab Return
sleep 1
kill -0 "$pid" 2>/dev/null || fail "Enter in an edit ended the program"
xdotool key Escape
wait_for_exit "$pid" || fail "the program did not end on Escape"
wait "$pid" || fail "velmora exited with status $? after Escape"
echo "e2e: main window, About box, system menu, Exit, Enter in an edit and Escape work"
