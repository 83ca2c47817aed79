#!/usr/bin/env bash
# `velmora FILE.ks` of a strip of FRAMES 1 x 1 frames (default 20,000,000):
# the editor's window is up at once and answers while the strip is read
# beside it, and the strip's frames are asked about before they are added.
# Measured: from the start to the editor's window and to the question
# (answered No), and the process's peak memory (VmHWM) then; then the strip
# given ten times, whose reading shows the progress box: when it comes, and
# how long after Cancel the reading stops. Goals: the window within 1 s, the
# question asked, peak memory <= 64 MiB with No, Cancel felt at once. Runs
# on a virtual display of its own (tests/e2e/on_display.sh).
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
# SIGTERM ends the program as Exit does, saving what it keeps: wait for it.
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT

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
# The progress box's size on this screen, as the dialog template gives it.
progress_size=300x84
# Waits (at most 120 s) for a "Kinestrip Creator" window other than the
# editor: the progress box ($1 = box) or any other ($1 = other); prints its id.
wait_for() {
  local id size
  for _ in $(seq 12000); do
    for id in $(windows); do
      [ "$id" = "$editor" ] && continue
      size=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/ *Geometry: //p')
      [ -z "$size" ] && continue
      if [ "$1" = box ] && [ "$size" = "$progress_size" ]; then echo "$id"; return 0; fi
      if [ "$1" = other ] && [ "$size" != "$progress_size" ]; then echo "$id"; return 0; fi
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
question=$(wait_for other) || { echo "$bench: no question came" >&2; exit 1; }
at_question=$(now_ms)
xdotool windowfocus --sync "$question" key Escape
sleep 1
hwm=$(sed -n 's/^VmHWM:[[:space:]]*//p' "/proc/$pid/status")
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
echo "  editor's window:   $((at_editor - start)) ms"
echo "  question:          $((at_question - start)) ms, answered No"
echo "  peak memory (VmHWM) after No: $hwm"

start2=$(now_ms)
"$velmora" $(for _ in $(seq 10); do echo "$work/long.ks"; done) &
pid=$!
wait_for_editor || { echo "$bench: the editor did not open" >&2; exit 1; }
box=$(wait_for box) || { echo "$bench: no progress box came" >&2; exit 1; }
at_box=$(now_ms)
sleep 0.3
cancelled=$(now_ms)
xdotool windowfocus --sync "$box" key Escape
for _ in $(seq 12000); do
  [ "$(windows | wc -l)" -le 1 ] && break
  sleep 0.01
done
stopped=$(now_ms)
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
echo "  ten times the strip: the progress box after $((at_box - start2)) ms; Cancel 0.3 s later: the box gone after $((stopped - cancelled)) ms"
