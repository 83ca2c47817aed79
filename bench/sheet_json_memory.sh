#!/usr/bin/env bash
# `kinestrip make --sheet --data` of descriptions that would grow: 60 MB of
# "[" (goal: refused, max RSS <= 64 MiB), and for comparison a description
# of kMaxSheetJsonFrames + 1 frames (refused at the limit) and one of
# 100,000 frames of 1 x 1 on a 1000 x 100 sheet (taken). The description is
# read from the file as the parser meets it, nested at most 64 deep, and only
# the rectangles are held. Figures from /usr/bin/time -v.
#   bench/sheet_json_memory.sh BUILD_DIR   (BENCH_TMPFS=DIR may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: bench/sheet_json_memory.sh BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
kinestrip=$build_dir/tools/kinestrip/kinestrip
tmpfs=${BENCH_TMPFS:-/dev/shm}
bench=sheet_json_memory
. "$(dirname "$0")/checks.sh"
require_built "$build_dir" "$kinestrip"
require_tmpfs "$tmpfs"
[ -x /usr/bin/time ] || { echo "$bench: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

work=$(mktemp -d "$tmpfs/velmora-sheetjson.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
width, height = 1000, 100
rows = b''.join(b'\0' + bytes(width * 3) for _ in range(height))
with open(work + '/sheet.png', 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
with open(work + '/brackets.json', 'wb') as f:
    f.write(b'[' * 60_000_000)
def frames(count):
    return ('{"frames":[' + ','.join('{"frame":{"x":%d,"y":%d,"w":1,"h":1}}' % (i % width, i // width % height)
                                      for i in range(count)) + ']}').encode()
open(work + '/limit.json', 'wb').write(frames((1 << 20) + 1))
open(work + '/many.json', 'wb').write(frames(100_000))
PY
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
echo "make --sheet --data of descriptions that would grow, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r)"
echo "build:   $build_dir (CMAKE_BUILD_TYPE=${build_type:-?})"
for name in brackets limit many; do
  rm -f "$work/out.ks"
  status=0
  /usr/bin/time -v "$kinestrip" make "$work/out.ks" --sheet "$work/sheet.png" --data "$work/$name.json" \
    >"$work/out.txt" 2>"$work/time.txt" || status=$?
  rss_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  said=$(grep -m1 '^kinestrip: ' "$work/time.txt" || head -1 "$work/out.txt")
  printf '  %-9s %10s bytes: exit %d, max RSS %6d KiB, %s: %s\n' "$name" "$(stat -c %s "$work/$name.json")" \
    "$status" "$rss_kb" "$wall" "$said"
  if [ "$name" = brackets ]; then
    echo "  goal: refused with max RSS <= 65536 KiB: $([ "$status" -ne 0 ] && [ "$rss_kb" -le 65536 ] && echo met || echo MISSED)"
  fi
done
