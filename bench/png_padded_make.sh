#!/usr/bin/env bash
# `kinestrip make` of COUNT PNG files (default 256) each padded to PAD_MB
# megabytes (default 900) by private ancillary chunks of 1 MiB before its
# pixels: the files are read in pieces and what their readers hold is
# counted, so the make's max RSS stays far below one file. Goal: max RSS
# <= 256 MiB. The files are sparse (the padding is holes) on a tmpfs, all
# links to one file, so they cost no memory; the strip is checked to hold
# COUNT frames. Figures from /usr/bin/time -v.
#   bench/png_padded_make.sh BUILD_DIR   (COUNT=N, PAD_MB=N, BENCH_TMPFS=DIR may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: bench/png_padded_make.sh BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
kinestrip=$build_dir/tools/kinestrip/kinestrip
count=${COUNT:-256}
pad_mb=${PAD_MB:-900}
tmpfs=${BENCH_TMPFS:-/dev/shm}
bench=png_padded_make
. "$(dirname "$0")/checks.sh"
require_built "$build_dir" "$kinestrip"
require_tmpfs "$tmpfs"
[ -x /usr/bin/time ] || { echo "$bench: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

work=$(mktemp -d "$tmpfs/velmora-padded.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A 256 x 256 picture, then PAD_MB chunks of 1 MiB whose data are holes.
python3 - "$work/padded.png" "$pad_mb" <<'PY'
import struct, sys, zlib
path, pad = sys.argv[1], int(sys.argv[2])
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
width = height = 256
rows = b''.join(b'\0' + bytes((x * 7 + y * 3) & 255 for x in range(width * 3)) for y in range(height))
pad_bytes = 1 << 20
pad_crc = zlib.crc32(b'\0' * pad_bytes, zlib.crc32(b'pdNg'))
with open(path, 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
    for _ in range(pad):
        f.write(struct.pack('>I', pad_bytes) + b'pdNg')
        f.seek(pad_bytes, 1)
        f.write(struct.pack('>I', pad_crc))
    f.write(chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
PY
list=()
for ((i = 0; i < count; i++)); do
  name=$(printf '%s/%04d.png' "$work" "$i")
  ln "$work/padded.png" "$name"
  list+=("$name")
done
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
echo "make of $count PNG files of $(stat -c %s "$work/padded.png") bytes each, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r)"
echo "build:   $build_dir (CMAKE_BUILD_TYPE=${build_type:-?})"
/usr/bin/time -v "$kinestrip" make "$work/out.ks" "${list[@]}" >"$work/make.out" 2>"$work/time.txt" || {
  cat "$work/make.out" "$work/time.txt" >&2
  exit 1
}
frames=$("$kinestrip" info "$work/out.ks" | grep -c '^frame ' || true)
grep -E 'Maximum resident|Elapsed|User time|System time' "$work/time.txt" | sed 's/^[[:space:]]*/  /'
rss_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
echo "  frames in the strip: $frames of $count"
echo "  goal: max RSS <= 262144 kbytes: $([ "$rss_kb" -le 262144 ] && echo met || echo MISSED)"
