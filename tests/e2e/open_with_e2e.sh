#!/usr/bin/env bash
# "Open with Velmora" as a desktop runs it: `velmora notes.txt hero.ks
# walk.ks` shows the main window, says in a box that notes.txt is no strip,
# and opens the kinestrip editor with the frames of both strips in its list
# and hero.ks as the output file; "&Make" then "&Replace" writes hero.ks
# anew from those entries, so it holds hero's frames and walk's, byte for
# byte. Then velmora with no argument opens no editor. Every wait is bounded.
#   open_with_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool import python3
mkdir -p "$artifacts"

write_kinestrips <<STRIPS
$work/hero.ks 3 32 24
$work/walk.ks 2 32 24
STRIPS
echo "not a strip" >"$work/notes.txt"
cat "$work/hero.ks" "$work/walk.ks" >"$work/expected.ks"

"$velmora" "$work/notes.txt" "$work/hero.ks" "$work/walk.ks" &
pid=$!
wait_for_window Velmora >/dev/null || fail "the main window did not appear"
box=$(wait_for_window Error) || fail "no box said that notes.txt is no strip"
import -window "$box" "$artifacts/open-with-error.png"
xdotool windowfocus --sync "$box" key Return
wait_until_gone Error || fail "the error box did not close"
editor=$(wait_for_window "Kinestrip Creator") || fail "the editor did not open"
sleep 0.3
import -window "$editor" "$artifacts/open-with-editor.png"

click_in "$editor" 423 313  # "&Make" (250, 186, 64, 14)
question=$(wait_for_other_window "Kinestrip Creator" "$editor") || fail "Make did not ask about the strip that holds frames"
click_in "$question" 258 73  # "&Replace" (147, 38, 50, 14)
message=$(wait_for_window Message) || fail "Make did not report success"
xdotool windowfocus --sync "$message" key Return
wait_until_gone Message || fail "the message box did not close"
cmp -s "$work/hero.ks" "$work/expected.ks" ||
  fail "hero.ks does not hold hero's three frames and walk's two ($(stat -c %s "$work/hero.ks") bytes)"
kill "$pid"
wait "$pid" 2>/dev/null || true

# No argument: the main window alone, as ever.
"$velmora" &
pid=$!
wait_for_window Velmora >/dev/null || fail "the main window did not appear without arguments"
sleep 1
if xdotool search --onlyvisible --name "^Kinestrip Creator\$" >/dev/null 2>&1; then
  fail "the editor opened without an argument"
fi
echo "e2e: Open with lists the strips' frames, makes into the first, and says what it left out"
