#!/usr/bin/env bash
# The Preview as a test stage on real windows: Right held with footprints on
# leaves marks on the ground line under the character, and "Save as GIF..."
# from the stage's menu writes the walk through the file chooser as an
# animated GIF that decodes to the stage's size, frame after frame. Every
# wait is bounded.
#   preview_stage_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2/preview-stage
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo import convert identify python3
mkdir -p "$artifacts"

mkdir "$work/hero"
write_kinestrips <<EOF
$work/hero/move.ks 8 96 96
$work/hero/jump.ks 6 96 96
EOF
write_tones <<EOF
$work/hero/move.wav 0.2 440
$work/hero/jump.wav 0.2 880
EOF
# GTK's chooser keeps its settings and the files it gave in the home folder:
# here they start afresh, and stay in the run's own folder.
export GSETTINGS_BACKEND=memory XDG_DATA_HOME="$work/data"
mkdir "$work/data"

SDL_AUDIODRIVER=dummy start_velmora "$velmora"
xdotool mousemove --window "$main" 399 45 click 1  # the model folder edit
sleep 0.1
xdotool type --delay 2 "$work/hero/"
xdotool mousemove --window "$main" 414 73 click 1  # "&Preview"
preview=""
for _ in $(seq 100); do
  for id in $(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null); do
    [ "$id" != "$main" ] && preview=$id
  done
  [ -n "$preview" ] && break
  sleep 0.1
done
[ -n "$preview" ] || fail "the Preview did not open"
sleep 0.5

# The ground line is the row with the most pixels of its grey; marks are the
# red pixels on it. Prints "ROW MARKS".
ground_marks() {  # SCREENSHOT
  convert "$1" -depth 8 txt:- | python3 -c '
import re, sys
rows = {}
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+): \((\d+),(\d+),(\d+)", line)
    if m:
        x, y, r, g, b = map(int, m.groups())
        rows.setdefault(y, []).append((r, g, b))
ground = max(rows, key=lambda y: sum(1 for p in rows[y] if p == (64, 64, 64)))
print(ground, sum(1 for r, g, b in rows[ground] if r > 150 and g < 120 and b < 120))
'
}
import -window "$preview" "$artifacts/standing.png"
read -r ground marks < <(ground_marks "$artifacts/standing.png")
[ "$marks" = 0 ] || fail "standing, $marks marked pixels on the ground line (see standing.png)"

xdotool windowfocus --sync "$preview"
xdotool keydown --window "$preview" Right
sleep 0.8
import -window "$preview" "$artifacts/walking.png"
xdotool keyup --window "$preview" Right
read -r walking_ground marks < <(ground_marks "$artifacts/walking.png")
[ "$walking_ground" = "$ground" ] || fail "the ground line moved from row $ground to $walking_ground"
[ "$marks" -gt 20 ] || fail "walking, only $marks marked pixels on the ground line (see walking.png)"

# "Save as GIF...", the stage menu's last item, chosen with the keyboard.
xdotool mousemove --window "$preview" 200 100 click 3
wait_for_menu || fail "the stage's menu did not open"
import -window root "$artifacts/menu.png"
menu_key Down 5 || fail "the menu did not take the keyboard"
for key in Down Down Down Down Down; do
  menu_key "$key" || fail "the menu did not answer $key"
done
xdotool key Return
answer_chooser_with "$work/walk.gif" "$artifacts/chooser.png" || fail "the save chooser did not open"
for _ in $(seq 100); do [ -s "$work/walk.gif" ] && break; sleep 0.1; done
[ -s "$work/walk.gif" ] || fail "no GIF was written"
import -window "$preview" "$artifacts/saved.png"

frames=$(identify -format "%n\n" "$work/walk.gif" | head -1)
[ "$frames" = 40 ] || fail "the GIF holds $frames frames, not 40"
size=$(identify -format "%wx%h\n" "$work/walk.gif" | head -1)
width=${size%x*}
[ "$width" -gt 300 ] || fail "the GIF is $size, not the stage's size"
delay=$(identify -format "%T\n" "$work/walk.gif" | head -1)
[ "$delay" = 10 ] || fail "a frame of the GIF lasts $delay hundredths, not 10"
convert "$work/walk.gif[10]" "$artifacts/gif-frame-10.png"
read -r _ marks < <(ground_marks "$artifacts/gif-frame-10.png")
[ "$marks" -gt 20 ] || fail "the GIF's frame 10 shows only $marks marked pixels on its ground line"

xdotool windowfocus --sync "$preview" key Escape
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Velmora$' | grep -qx "$preview" || break
  sleep 0.1
done
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 369 201 click 1  # "&Exit"
wait_for_exit "$pid" || fail "the program did not end after Exit"
wait "$pid" || fail "velmora exited with status $?"
echo "e2e: footprints marked the ground line under the walk, and the walk was saved as a GIF of 40 frames"
