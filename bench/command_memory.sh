#!/usr/bin/env bash
# Peak memory (max RSS, from /usr/bin/time -v) and time of the commands on
# the inputs that once made them grow without bound, each against its goal:
#   info --json of a 1 GiB sparse strip (44.7 million header-only records)  <= 64 MiB
#   thumbnail of a 3 GiB strip of one 32768 x 32768 frame                  <= 64 MiB
#   make --sheet --frame 1x1 of a 4096 x 4096 sheet (16.8 million frames)   <= the sheet + 64 MiB
#   extract of 4 frames of 8192 x 8192 (201 MB each; budget 256 MiB)         <= 2 frames + 64 MiB
# Each command's output is checked before its figures count: the right
# number of records, a PNG of the right size, the right strip length.
#   bench/command_memory.sh BUILD_DIR     (BENCH_DIR=DIR may be set; it needs about 1.5 GB)
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: bench/command_memory.sh BUILD_DIR" >&2
  exit 2
fi
kinestrip=$1/tools/kinestrip/kinestrip
bench=command_memory
. "$(dirname "$0")/checks.sh"
require_built "$1" "$kinestrip"
require_gnu_time
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/velmora-command-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# A 24-byte record header: width, height, 1, 24, 1, block bytes (little-endian).
header() {
  python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("<iiIIII", int(sys.argv[1]), int(sys.argv[2]), 1, 24, 1, int(sys.argv[3])))' "$@"
}

# A PNG file's width and height, from its header.
png_size() {
  python3 -c 'import struct, sys; w, h = struct.unpack(">II", open(sys.argv[1], "rb").read(24)[16:24]); print(w, "x", h)' "$1"
}

# Runs a command under GNU time; prints its line and whether it met the goal.
#   measure NAME GOAL_KIB CHECK COMMAND...
measure() {
  local name=$1 goal_kib=$2 check=$3
  shift 3
  local status=0
  "$gnu_time" -v -o "$work/time" "$@" >"$work/out" 2>"$work/err" || status=$?
  local kib seconds
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")
  local verdict="met"
  if ! (eval "$check"); then
    verdict="WRONG OUTPUT (exit $status): $(head -c 300 "$work/err")"
    failed=1
  elif [ "$kib" -gt "$goal_kib" ]; then
    verdict="MISSED"
    failed=1
  fi
  printf '%-44s %10s, max RSS %8d KiB (goal %8d KiB): %s\n' "$name" "$seconds" "$kib" "$goal_kib" "$verdict"
}

# info --json: its records streamed, the document around them.
truncate -s 1G "$work/sparse.ks"
measure "info --json, 1 GiB sparse strip" $((64 * 1024)) \
  '[ "$(grep -c "\"index\"" "$work/out")" -eq 44739242 ]' \
  "$kinestrip" info --json "$work/sparse.ks"
rm -f "$work/sparse.ks" "$work/out"

# thumbnail: the rows it scales from, one at a time.
{ header 32768 32768 3221225472; } >"$work/huge.ks"
truncate -s $((24 + 3221225472)) "$work/huge.ks"
measure "thumbnail, 3 GiB one-frame strip" $((64 * 1024)) '[ "$(png_size "$work/thumb.png")" = "128 x 128" ]' \
  "$kinestrip" thumbnail "$work/huge.ks" "$work/thumb.png"
rm -f "$work/huge.ks"

# make --sheet --frame 1x1: the cells walked, not held. The sheet comes from
# a strip of one 4096 x 4096 frame, so its picture costs 48 MiB; it is wholly
# black, so the count of cells is given.
{ header 4096 4096 $((4096 * 4096 * 3)); } >"$work/one.ks"
truncate -s $((24 + 4096 * 4096 * 3)) "$work/one.ks"
"$kinestrip" sheet "$work/one.ks" "$work/sheet.png" >/dev/null
rm -f "$work/one.ks"
measure "make --sheet --frame 1x1, 4096 x 4096 sheet" $((48 * 1024 + 64 * 1024)) \
  '[ "$(stat -c %s "$work/cells.ks")" -eq $((4096 * 4096 * 28)) ]' \
  "$kinestrip" make "$work/cells.ks" --sheet "$work/sheet.png" --frame 1x1 --count $((4096 * 4096))
rm -f "$work/cells.ks" "$work/sheet.png"

# extract: the threads within the memory budget, a frame past it alone.
for _ in 1 2 3 4; do
  header 8192 8192 $((8192 * 8192 * 3))
  head -c $((8192 * 8192 * 3)) /dev/zero
done >"$work/large.ks"
measure "extract, 4 frames of 8192 x 8192" $((2 * 196 * 1024 + 64 * 1024)) \
  '[ "$(ls "$work/frames" | wc -l)" -eq 4 ]' \
  "$kinestrip" extract "$work/large.ks" "$work/frames"
rm -rf "$work/large.ks" "$work/frames"

exit "$failed"
