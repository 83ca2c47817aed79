#!/usr/bin/env bash
# Text outside Latin-1 typed into the real program's edits under a UTF-8
# locale, on a virtual X display: Compose sequences and dead keys (which the
# X input method turns into characters by the locale's table) and
# characters a keyboard gives directly. Each case is typed into the model
# folder edit, and "&Make" with "Yes" to creating the folder must make the
# folder of exactly that name; one more is typed into the editor's picture
# edit, and the strip "&Make" writes must hold that bitmap. A name read back
# from the disk, not from the screen. Every wait is bounded.
#   typing_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool import locale python3
mkdir -p "$artifacts"

# What a desktop in a UTF-8 locale gives its programs; Debian always has C.UTF-8.
locale -a | grep -qix 'C\.utf-\?8' || fail "the C.UTF-8 locale is missing"
unset LANGUAGE
export LC_ALL=C.UTF-8

write_tones <<EOF
$work/j.wav 0.2 660
$work/m.wav 0.3 440
EOF
write_kinestrips <<EOF
$work/j.ks 2 16 16
$work/m.ks 3 16 16
EOF

# HOW KEYS|TEXT: "key" presses the keysyms one after another, "type" types
# the characters; TEXT is what the edit must then hold.
cases=(
  "key Multi_key slash l|ł"
  "key Multi_key C equal|€"
  "key dead_acute Greek_omega|ώ"
  "key dead_caron c|č"
  "key Multi_key quotedbl a|ä"
  "type Ω日本|Ω日本"
)

start_velmora "$velmora"

# A character the keyboard map lacks is typed through a spare key mapped to
# it (type_text.py), which keeps it until the program surely read the key.
press() {  # "key KEYSYM..." or "type TEXT"
  local how=${1%% *} what=${1#* }
  case "$how" in
    key) xdotool key --delay 30 $what ;;
    type) python3 "$(dirname "$0")/type_text.py" "$what" || fail "type_text.py could not type $what" ;;
  esac
}

# Replaces the text of the edit of window $1 whose centre is at ($2, $3).
select_edit() {
  click_in "$1" "$2" "$3"
  sleep 0.1
  xdotool key ctrl+a BackSpace
}

# Centres of the edits, from their dialog-unit rectangles (x × 6/4, y × 13/8).
select_edit "$main" 147 43 && xdotool type --delay 2 "$work/j.ks"   # jump frames, 1009
select_edit "$main" 147 68 && xdotool type --delay 2 "$work/m.ks"   # move frames, 1007
select_edit "$main" 115 154 && xdotool type --delay 2 "$work/m.wav" # move sound, 1011
select_edit "$main" 115 178 && xdotool type --delay 2 "$work/j.wav" # jump sound, 1012

n=0
for case in "${cases[@]}"; do
  keys=${case%|*} text=${case#*|}
  n=$((n + 1))
  folder="$work/$n-$text"
  select_edit "$main" 399 45                                          # model folder, 1001
  xdotool type --delay 2 "$work/$n-"
  press "$keys"
  xdotool type --delay 2 "/"
  import -window "$main" "$artifacts/typing-$n.png"
  xdotool mousemove --window "$main" 363 99 click 1                   # "&Make"
  box=$(wait_for_window "Message.") || fail "$keys: Make asked nothing"
  xdotool windowfocus --sync "$box" key Return                        # "&Yes": create it
  for _ in $(seq 100); do
    [ -f "$folder/move.wav" ] && break
    sleep 0.1
  done
  [ -f "$folder/move.wav" ] ||
    fail "$keys did not give \"$text\": Make made $(cd "$work" && ls -d -b "$n"-* 2>/dev/null || echo nothing)"
  cmp -s "$work/j.ks" "$folder/jump.ks" || fail "$keys: jump.ks is not a copy of j.ks"
  box=$(wait_for_window "Message.") || fail "$keys: Make did not report"
  xdotool windowfocus --sync "$box" key Return
  wait_until_gone "Message." || fail "$keys: the message box did not close"
  xdotool windowfocus --sync "$main"
done

# The editor's picture edit: a bitmap whose name is composed.
write_solid_bitmaps <<EOF
$work/č€.bmp 8 4 220 30 30
EOF
open_editor
select_edit "$editor" 162 287                     # picture edit 1023 (69, 170, 79, 14)
xdotool type --delay 2 "$work/"
press "key dead_caron c Multi_key C equal"
xdotool type --delay 2 ".bmp"
click_in "$editor" 60 287                         # "&Add" (14, 170, 53, 14)
sleep 0.1
select_edit "$editor" 384 282                     # output edit 1001 (226, 167, 60, 14)
xdotool type --delay 2 "$work/strip.ks"
click_in "$editor" 423 313                        # "&Make" (250, 186, 64, 14)
dismiss_message "$artifacts/typing-editor.png" || fail "the editor's Make did not report, or its message box did not close"
# One record {8, 4, 1, 24, 1, 96} and four rows of red.
python3 - "$work/strip.ks" <<'PYTHON' || fail "the strip does not hold č€.bmp"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert len(data) == 24 + 96, len(data)
assert struct.unpack("<6i", data[:24]) == (8, 4, 1, 24, 1, 96), data[:24]
assert data[24:] == bytes((220, 30, 30)) * 32
PYTHON

close_editor_and_exit || exit 1
echo "e2e: Compose sequences, dead keys and typed characters outside Latin-1 reached both edits"
