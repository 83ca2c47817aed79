#!/usr/bin/env bash
# The real program on a virtual X display exports its model: the two strips
# are typed into their edits, "E&xport..." opens the Export dialog, its
# folder is typed and "&Export" writes a Godot 4 sheet and resource, said in
# a box titled "Message.". Every wait is bounded.
#   model_export_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool import
mkdir -p "$artifacts"

write_kinestrips <<EOF
$work/j.ks 2 16 16
$work/m.ks 3 16 16
EOF

start_velmora "$velmora"

# Centres of the edits and buttons, from their dialog-unit rectangles (x × 6/4, y × 13/8).
type_in "$main" 147 43 "$work/j.ks"    # jump frames, 1009
type_in "$main" 147 68 "$work/m.ks"    # move frames, 1007
type_in "$main" 399 45 "$work/hero/"   # model folder, 1001: names the export
click_in "$main" 433 99                # "E&xport..." (267, 54, 44, 14)
dialog=$(wait_for_window "Export") || fail "Export... opened no dialog"
type_in "$dialog" 213 105 "$work/out"  # folder, 1093 (52, 58, 180, 14)
import -window "$dialog" "$artifacts/model-export.png"
click_in "$dialog" 229 167             # "&Export" (128, 96, 50, 14)
box=$(wait_for_window "Message.") || fail "the export did not report what it wrote"
import -window "$box" "$artifacts/model-exported.png"
xdotool windowfocus --sync "$box" key Return
wait_until_gone "Message." || fail "the message box did not close"
wait_until_gone "Export" || fail "the Export dialog stayed open after its export"

[ -s "$work/out/hero.png" ] || fail "no sheet hero.png"
grep -q 'format=3' "$work/out/hero.tres" || fail "hero.tres is no Godot 4 resource"
grep -q '&"move"' "$work/out/hero.tres" || fail "hero.tres has no move animation"
[ "$(grep -c 'type="AtlasTexture"' "$work/out/hero.tres")" -eq 5 ] || fail "hero.tres does not hold the 5 frames"

xdotool windowfocus --sync "$main"
click_in "$main" 369 201  # "&Exit"
wait_for_exit "$pid" || fail "the program did not end after Exit"
wait "$pid" || fail "velmora exited with status $?"
echo "e2e: the model was exported to Godot 4 from its dialog"
