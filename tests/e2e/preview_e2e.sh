#!/usr/bin/env bash
# The real program's Preview plays a model on a virtual X display: the model
# folder is typed into the main window, "&Preview" opens the stage, Right is
# held down, and the stage must change and the move sound reach the output
# (SDL's disk driver writes what was played to a file); released, it stops.
# Every wait is bounded.
#   preview_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool import python3
mkdir -p "$artifacts"

mkdir "$work/hero"
write_kinestrips <<EOF
$work/hero/move.ks 8 96 96
$work/hero/jump.ks 6 96 96
EOF
write_tones <<EOF
$work/hero/move.wav 1.0 440
$work/hero/jump.wav 0.5 880
EOF

# Footprints fade for a second after a walk: off, so that a stage at rest stays as drawn.
mkdir -p "$XDG_CONFIG_HOME/velmora"
echo "preview.footprints = false" >"$XDG_CONFIG_HOME/velmora/settings.ini"

out="$work/out.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out" SDL_DISKAUDIODELAY=10 "$velmora" 2>"$artifacts/preview-e2e.log" &
pid=$!
main=$(wait_for_window Velmora) || fail "the main window did not appear"
sleep 0.3

# The model folder edit (1001) and "&Preview" (1025), from their dialog units.
xdotool mousemove --window "$main" 399 45 click 1
sleep 0.1
xdotool type --delay 2 "$work/hero/"
xdotool mousemove --window "$main" 414 73 click 1

preview=$(wait_for_other_window Velmora "$main") || fail "the Preview did not open"
sleep 0.5
import -window "$preview" "$artifacts/preview-standing.png"

# Loud samples (beyond the tone's half) in the output after byte $1.
loud_after() {
  python3 -c '
import struct, sys
with open(sys.argv[1], "rb") as f:
    f.seek(int(sys.argv[2]))
    data = f.read()
data = data[: len(data) // 2 * 2]
print(sum(1 for (s,) in struct.iter_unpack("<h", data) if abs(s) > 6000))
' "$out" "$1"
}
before=$(stat -c %s "$out" 2>/dev/null || echo 0)

xdotool windowfocus --sync "$preview"
xdotool keydown --window "$preview" Right
sleep 1.0
import -window "$preview" "$artifacts/preview-walking.png"
xdotool keyup --window "$preview" Right
sleep 0.5
import -window "$preview" "$artifacts/preview-released.png"
sleep 0.4
import -window "$preview" "$artifacts/preview-released-later.png"
cmp -s "$artifacts/preview-released.png" "$artifacts/preview-released-later.png" ||
  fail "the character walked on after Right was released"

cmp -s "$artifacts/preview-standing.png" "$artifacts/preview-walking.png" && fail "the stage did not change while Right was held"
python3 - "$artifacts/preview-standing.png" "$artifacts/preview-walking.png" <<'PYEOF' || fail "the character did not move right"
import subprocess, sys
# The first column, from the left, where the character's colours start.
def left_edge(path):
    rows = subprocess.run(["convert", path, "-crop", "372x1+13+130", "txt:-"], capture_output=True, text=True).stdout
    for line in rows.splitlines()[1:]:
        position, _, colour = line.partition(": ")
        x = int(position.split(",")[0])
        if "srgb(192,192,192)" not in colour.replace(" ", "").lower() and "#c0c0c0" not in colour.lower():
            return x
    return None
a, b = left_edge(sys.argv[1]), left_edge(sys.argv[2])
print("character's left edge: standing", a, "walking", b)
sys.exit(0 if a is not None and b is not None and b > a else 1)
PYEOF
loud=$(loud_after "$before")
[ "$loud" -gt 1000 ] || fail "the move sound did not reach the output ($loud loud samples)"

xdotool windowfocus --sync "$preview" key Escape
wait_until_gone_id "$preview" || fail "Escape did not close the Preview"
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 369 201 click 1  # "&Exit"
wait_for_exit "$pid" || fail "the program did not end after Exit"
wait "$pid" || fail "velmora exited with status $?"
echo "e2e: the Preview walked the model to Right and played its move sound"
