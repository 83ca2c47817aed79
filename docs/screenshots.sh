#!/usr/bin/env bash
# Takes the README's screenshots of every dialog from the real program on a
# virtual display:  docs/screenshots.sh VELMORA
set -euo pipefail
velmora=$1
out=$(cd "$(dirname "$0")" && pwd)
if [ -z "${ON_DISPLAY:-}" ]; then
  ON_DISPLAY=1 exec "$(dirname "$0")/../tests/e2e/on_display.sh" "$0" "$@"
fi
. "$(dirname "$0")/../tests/e2e/helpers.sh"
click() { click_in "$@"; sleep 0.4; }
work=$(mktemp -d)
trap 'rm -rf "$work"; kill $pid 2>/dev/null || true' EXIT
convert -size 160x120 gradient:'#3050e0-#e0a030' -fill '#ffffff' -draw 'circle 80,60 80,30' BMP3:"$work/hero.bmp"
mkdir "$work/model"
write_kinestrips <<EOF
$work/model/move.ks 8 96 96
$work/model/jump.ks 6 96 96
EOF
write_tones <<EOF
$work/model/move.wav 1.0 440
$work/model/jump.wav 0.5 880
EOF

"$velmora" & pid=$!
main=$(wait_for_window Velmora); sleep 0.5
import -window "$main" "$out/velmora-main.png"
click "$main" 369 175; about=$(wait_for_window "About Velmora")
import -window "$about" "$out/velmora-about.png"; click "$about" 304 22
click "$main" 399 45; xdotool type --delay 2 "$work/model/"   # the model folder
click "$main" 415 74; preview=$(xdotool search --onlyvisible --name '^Velmora$' | grep -v "^$main\$" | tail -1)
xdotool windowfocus --sync "$preview" key Left Left Left Up; sleep 0.25
import -window "$preview" "$out/velmora-preview.png"; click "$preview" 351 216
xdotool windowfocus --sync "$main"
click "$main" 128 98; editor=$(wait_for_window "Kinestrip Creator")
click "$editor" 162 287; xdotool type --delay 2 "$work/hero.bmp"; click "$editor" 60 287
click "$editor" 72 26
import -window "$editor" "$out/editor.png"
click "$editor" 360 347; aboutks=$(wait_for_window "About Kinestrip editor")
import -window "$aboutks" "$out/editor-about.png"
