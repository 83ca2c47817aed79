#!/usr/bin/env bash
# The real program on a virtual X display makes a model folder: the four
# sources and the folder are typed into their edits with xdotool, "&Make"
# copies them ("Created!" in a box titled "Message."), and a second "&Make"
# asks whether to replace the folder's files; Keep replaces nothing and
# reports it in a box titled "Error". Every wait is bounded.
#   model_folder_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool import
mkdir -p "$artifacts"

write_tones <<EOF
$work/j.wav 0.2 660
$work/m.wav 0.3 440
EOF
write_kinestrips <<EOF
$work/j.ks 2 16 16
$work/m.ks 3 16 16
EOF
cp "$work/j.wav" "$work/j-before.wav"
mkdir "$work/hero"

start_velmora "$velmora"

# Centres of the edits, from their dialog-unit rectangles (x × 6/4, y × 13/8).
type_in "$main" 147 43 "$work/j.ks"      # jump frames, 1009
type_in "$main" 147 68 "$work/m.ks"      # move frames, 1007
type_in "$main" 115 154 "$work/m.wav"    # move sound, 1011
type_in "$main" 115 178 "$work/j.wav"    # jump sound, 1012
type_in "$main" 399 45 "$work/hero/"     # model folder, 1001

make() { xdotool mousemove --window "$main" 363 99 click 1; }

make
box=$(wait_for_window "Message.") || fail "Make did not report success"
import -window "$box" "$artifacts/model-created.png"
xdotool windowfocus --sync "$box" key Return
wait_until_gone "Message." || fail "the message box did not close"
for pair in "j.wav jump.wav" "m.wav move.wav" "j.ks jump.ks" "m.ks move.ks"; do
  set -- $pair
  cmp -s "$work/$1" "$work/hero/$2" || fail "$2 is not a copy of $1"
done

write_tones <<EOF
$work/j.wav 0.25 880
EOF
xdotool windowfocus --sync "$main"
make
question=$(wait_for_window "Model folder") || fail "the second Make did not ask about the folder's files"
import -window "$question" "$artifacts/model-question.png"
click_in "$question" 258 68  # "&Keep" (147, 35, 50, 14)
box=$(wait_for_window "Error") || fail "the second Make did not report the files it kept"
import -window "$box" "$artifacts/model-kept.png"
xdotool windowfocus --sync "$box" key Return
wait_until_gone "Error" || fail "the error box did not close"
cmp -s "$work/j-before.wav" "$work/hero/jump.wav" || fail "jump.wav was replaced"

xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 369 201 click 1  # "&Exit"
wait_for_exit "$pid" || fail "the program did not end after Exit"
wait "$pid" || fail "velmora exited with status $?"
echo "e2e: the model folder was made, and made again keeping its files"
