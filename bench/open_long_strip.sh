#!/usr/bin/env bash
# `velmora FILE.ks` of a strip of FRAMES 1 x 1 frames (default 20,000,000):
# the editor's window is up at once and answers while the strip is read
# beside it, the progress box shows, and the strip's frames are asked about
# before they are added. Measured: from the start to the editor's window, to
# the progress box, to the question (answered No); the process's peak memory
# (VmHWM) then; and in a second run, Cancel pressed on the progress box: how
# long until the reading stops. Goals: the window within 1 s, the question
# asked, peak memory <= 64 MiB with No. Runs on a virtual display of its
# own (tests/e2e/on_display.sh).
#   bench/open_long_strip.sh BUILD_DIR   (FRAMES=N, BENCH_TMPFS=DIR may be set)
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ]; then exec "$top/tests/e2e/on_display.sh" "$0" "$@"; fi
if [ $# -ne 1 ]; then
  echo "usage: bench/open_long_strip.sh BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
velmora=$build_dir/app/velmora
kinestrip=$build_dir/tools/kinestrip/kinestrip
frames=${FRAMES:-20000000}
tmpfs=${BENCH_TMPFS:-/dev/shm}
bench=open_long_strip
. "$top/bench/checks.sh"
require_built "$build_dir" "$velmora" "$kinestrip"
require_tmpfs "$tmpfs"
work=$(mktemp -d "$tmpfs/velmora-open.XXXXXX")
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

python3 - "$work/one.bmp" <<'PY'
import struct, sys
pixels = bytes([40, 50, 60, 0])
header = b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, 1, 1, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], 'wb').write(header + info + pixels)
PY
"$kinestrip" make "$work/one.ks" "$work/one.bmp" >/dev/null
python3 - "$work/one.ks" "$work/long.ks" "$frames" <<'PY'
import sys
record = open(sys.argv[1], 'rb').read()
count = int(sys.argv[3])
with open(sys.argv[2], 'wb') as out:
    block = record * 65536
    for _ in range(count // 65536): out.write(block)
    out.write(record * (count % 65536))
PY

now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }
windows() { xdotool search --onlyvisible --name '^Kinestrip Creator$' 2>/dev/null || true; }
# Waits (at most 120 s) until a "Kinestrip Creator" window other than the
# editor and than window $1 ("" for none) is up; prints its id and size.
wait_for_other() {
  local id size
  for _ in $(seq 12000); do
    for id in $(windows); do
      [ "$id" = "$editor" ] || [ "$id" = "$1" ] && continue
      size=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/ *Geometry: //p')
      [ -n "$size" ] && { echo "$id $size"; return 0; }
    done
    sleep 0.01
  done
  return 1
}
wait_for_editor() {
  for _ in $(seq 3000); do
    editor=$(xdotool search --onlyvisible --name '^Kinestrip Creator$' 2>/dev/null | head -1 || true)
    [ -n "$editor" ] && return 0
    sleep 0.01
  done
  return 1
}

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
echo "velmora FILE.ks of $frames frames of 1 x 1 ($(stat -c %s "$work/long.ks") bytes), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r)"
echo "build:   $build_dir (CMAKE_BUILD_TYPE=${build_type:-?})"

export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
start=$(now_ms)
"$velmora" "$work/long.ks" &
pid=$!
wait_for_editor || { echo "$bench: the editor did not open" >&2; exit 1; }
at_editor=$(now_ms)
read -r box box_size < <(wait_for_other "") || { echo "$bench: nothing came over the editor" >&2; exit 1; }
at_box=$(now_ms)
read -r question question_size < <(wait_for_other "$box") || { echo "$bench: no question came" >&2; exit 1; }
at_question=$(now_ms)
xdotool windowfocus --sync "$question" key Escape
sleep 1
entries_hwm=$(sed -n 's/^VmHWM:[[:space:]]*//p' "/proc/$pid/status")
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
echo "  editor's window:   $((at_editor - start)) ms"
echo "  progress box:      $((at_box - start)) ms ($box_size)"
echo "  question:          $((at_question - start)) ms ($question_size), answered No"
echo "  peak memory (VmHWM) after No: $entries_hwm"

"$velmora" "$work/long.ks" &
pid=$!
wait_for_editor || { echo "$bench: the editor did not open" >&2; exit 1; }
read -r box box_size < <(wait_for_other "") || { echo "$bench: no progress box came" >&2; exit 1; }
sleep 0.3
cancelled=$(now_ms)
xdotool windowfocus --sync "$box" key Escape
for _ in $(seq 12000); do
  [ "$(windows | wc -l)" -le 1 ] && break
  sleep 0.01
done
stopped=$(now_ms)
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
echo "  Cancel 0.3 s after the box came: the box gone after $((stopped - cancelled)) ms"
