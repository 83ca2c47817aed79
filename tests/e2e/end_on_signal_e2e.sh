#!/usr/bin/env bash
# A session that logs out ends the program with SIGTERM: the program ends as
# its Exit button would, with the editor open and a chooser open over it, and
# what it keeps (the editor's list) is saved. A SIGTERM the caller ignores
# stays ignored. Every wait is bounded.
#   end_on_signal_e2e.sh VELMORA ARTIFACT_DIR
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
artifacts=$2/end-on-signal
. "$(dirname "$0")/helpers.sh"
require_tools e2e xdotool xwininfo import
mkdir -p "$artifacts"
e2e_label="e2e (signal)"

mkdir "$work/walk"
for i in 1 2 3; do printf '%s/walk%d.bmp 8 8 %d 60 200\n' "$work/walk" "$i" "$((60 * i))"; done |
  write_solid_bitmaps
kept="$XDG_STATE_HOME/velmora/editor-list"

# Opens the editor and adds the folder of three pictures.
editor_with_three() {
  start_velmora "$velmora"
  open_editor
  click_client "$editor" 162 287; sleep 0.1  # picture edit (69, 170, 79, 14)
  xdotool key ctrl+a
  xdotool type --delay 2 "$work/walk"
  click_client "$editor" 60 287  # "&Add" (14, 170, 53, 14)
  sleep 0.3
}

# SIGTERM with the editor open: it closes as if cancelled and keeps its list.
editor_with_three
rm -f "$kept"
kill -TERM "$pid"
wait_for_exit "$pid" || fail "SIGTERM did not end the program with the editor open"
wait "$pid" || fail "velmora ended with status $? on SIGTERM"
pid=
[ -f "$kept" ] || fail "the editor's list was not kept when SIGTERM ended the program"
grep -q "walk3.bmp" "$kept" || fail "the kept list does not hold the entries added: $(cat "$kept")"

# The same with the file chooser open over the editor.
editor_with_three
rm -f "$kept"
click_client "$editor" 245 287  # "Select" beside the picture edit
wait_for_chooser >/dev/null || fail "the chooser did not open"
import -window root "$artifacts/chooser-open.png"
kill -TERM "$pid"
wait_for_exit "$pid" || fail "SIGTERM did not end the program with the chooser open"
wait "$pid" || fail "velmora ended with status $? on SIGTERM with the chooser open"
pid=
grep -q "walk3.bmp" "$kept" || fail "the list was not kept when SIGTERM came with the chooser open"

# Ignored by the caller (nohup), SIGTERM changes nothing.
( trap '' TERM; exec "$velmora" ) &
pid=$!
main=$(wait_for_window Velmora) || fail "the main window did not appear"
kill -TERM "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "an ignored SIGTERM ended the program"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "$e2e_label: SIGTERM ends the program as Exit does, with the editor or a chooser open, and keeps the list"
