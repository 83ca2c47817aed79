#!/usr/bin/env bash
# A model of 256-pixel frames in the Preview on real windows, with no window
# manager or with openbox: drawn at a quarter, it shows whole, feet and
# head, standing and all through its jump. Every wait is bounded.
#   preview_big_model_e2e.sh VELMORA ARTIFACT_DIR none|openbox
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
wm=$3
artifacts=$2/preview-big-model-$wm
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo xprop import convert python3
mkdir -p "$artifacts"
e2e_label="e2e ($wm)"

start_window_manager "$wm" || fail "the window manager did not start"
# Frame 0 of each: a square of (40, 200, 255) inside a black border of 32,
# its right half darker; a quarter of it is 24 × 48 pixels of that colour.
write_kinestrips <<STRIPS
$work/move.ks 1 256 256
$work/jump.ks 1 256 256
STRIPS
whole=$((24 * 48))
colour_count() {  # SCREENSHOT: pixels of the frame's left half
  convert "$1" -fill white +opaque "srgb(40,200,255)" -fill black -opaque "srgb(40,200,255)" \
    -format "%[fx:round(w*h*(1-mean))]" info:
}

start_velmora "$velmora"
type_into_main() {  # X Y TEXT
  click_client "$main" "$1" "$2"; sleep 0.1
  xdotool key ctrl+a
  xdotool type --delay 2 "$3"
}
type_into_main 147 44 "$work/jump.ks"  # jump frames (62, 20, 72, 14)
type_into_main 147 68 "$work/move.ks"  # move frames (62, 35, 72, 14)
click_client "$main" 415 73            # "&Preview" (242, 38, 69, 14)
preview=$(wait_for_other_window Velmora "$main") || fail "the Preview did not open"
sleep 0.5
import -window "$preview" "$artifacts/standing.png"
seen=$(colour_count "$artifacts/standing.png")
[ "$seen" = "$whole" ] || fail "standing, $seen pixels of the character show, not $whole (see standing.png)"

xdotool windowfocus --sync "$preview" key Up
for shot in $(seq 1 8); do
  sleep 0.08
  import -window "$preview" "$artifacts/jump-$shot.png"
  seen=$(colour_count "$artifacts/jump-$shot.png")
  [ "$seen" = "$whole" ] || fail "jumping, $seen pixels of the character show, not $whole (see jump-$shot.png)"
done

xdotool key Escape
wait_until_gone_id "$preview" || fail "Escape did not close the Preview"
xdotool windowfocus --sync "$main"
click_client "$main" 369 201  # "&Exit"
wait_for_exit "$pid" || fail "the program did not end after Exit"
wait "$pid" || fail "velmora exited with status $?"
echo "e2e ($wm): a 256-pixel model showed whole on the stage, standing and jumping"
