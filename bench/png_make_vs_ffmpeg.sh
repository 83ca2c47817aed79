#!/usr/bin/env bash
# How fast `kinestrip make` turns PNG files into a kinestrip file, against
# `ffmpeg -i %04d.png -f rawvideo -pix_fmt rgb24` on the same files: 300
# frames of 256x256 of ffmpeg's testsrc2 pattern (what a sprite sheet's
# frames look like to a compressor: flat areas, edges, text), on a tmpfs.
# Both outputs are checked first against the same frames decoded by ffmpeg
# into bitmaps (velmora_check_frames), and their sizes after every timed run.
# Each figure is the median wall time of RUNS runs (default 7), the two tools
# taking turns, with the fastest and slowest in brackets. Goal: make/ffmpeg
# at most 0.50. Last comes the peak memory (max RSS, GNU time) of make for the
# first 30 frames and for all: it should not grow with the number of frames.
# ffmpeg (Debian package ffmpeg) is needed here; it is never a dependency of
# the build or the tests.
#   bench/png_make_vs_ffmpeg.sh BUILD_DIR     (RUNS=N and BENCH_TMPFS=DIR may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: bench/png_make_vs_ffmpeg.sh BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
kinestrip=$build_dir/tools/kinestrip/kinestrip
check=$build_dir/bench/velmora_check_frames
runs=${RUNS:-7}
tmpfs=${BENCH_TMPFS:-/dev/shm}
bench=png_make_vs_ffmpeg
. "$(dirname "$0")/checks.sh"
require_built "$build_dir" "$kinestrip" "$check"
if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "png_make_vs_ffmpeg: ffmpeg is needed (Debian package ffmpeg)" >&2
  exit 1
fi

require_tmpfs "$tmpfs"
work=$(mktemp -d "$tmpfs/velmora-png-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
frames=300 width=256 height=256
mkdir -p "$work/png" "$work/bmp"
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=${width}x${height}:rate=30" -frames:v $frames \
  "$work/png/%04d.png"
ffmpeg -nostdin -loglevel error -i "$work/png/%04d.png" -pix_fmt bgr24 "$work/bmp/%04d.bmp"
pngs=("$work"/png/*.png)
bmps=("$work"/bmp/*.bmp)
out=$work/out

run_make() { "$kinestrip" make "$out" "${pngs[@]}"; }
run_ffmpeg() { ffmpeg -nostdin -loglevel error -i "$work/png/%04d.png" -f rawvideo -pix_fmt rgb24 "$out"; }
declare -A format=([make]=kinestrip [ffmpeg]=rgb24)
declare -A expected_bytes=([make]=$((frames * (24 + height * width * 3))) [ffmpeg]=$((frames * width * height * 3)))

echo "kinestrip make vs ffmpeg on $frames PNG files of ${width}x${height}, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r)"
echo "PNG files: $(du -sb "$work/png" | cut -f1) bytes; $(ffmpeg -version | head -1 | cut -d' ' -f1-3)"

for tool in make ffmpeg; do
  rm -f "$out"
  "run_$tool" >/dev/null
  if ! "$check" "${format[$tool]}" "$out" "${bmps[@]}"; then
    echo "png_make_vs_ffmpeg: the output of $tool is wrong; nothing timed" >&2
    exit 1
  fi
done

declare -A times=([make]="" [ffmpeg]="")
for ((round = 0; round < runs; ++round)); do
  for tool in make ffmpeg; do
    rm -f "$out"
    start=${EPOCHREALTIME/./}
    "run_$tool" >/dev/null
    end=${EPOCHREALTIME/./}
    if [ "$(stat -c %s "$out")" != "${expected_bytes[$tool]}" ]; then
      echo "png_make_vs_ffmpeg: $tool wrote $(stat -c %s "$out") bytes, not ${expected_bytes[$tool]}" >&2
      exit 1
    fi
    times[$tool]+=" $((end - start))"
  done
done

summary_ms() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '
    { v[NR] = $1 }
    END { printf "%.1f %.1f %.1f\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000, v[1] / 1000, v[NR] / 1000 }'
}
read -r make_ms make_min make_max <<<"$(summary_ms "${times[make]}")"
read -r ffmpeg_ms ffmpeg_min ffmpeg_max <<<"$(summary_ms "${times[ffmpeg]}")"
echo "kinestrip make: $make_ms ms ($make_min-$make_max)"
echo "ffmpeg:         $ffmpeg_ms ms ($ffmpeg_min-$ffmpeg_max)"
echo "make/ffmpeg:    $(awk -v a="$make_ms" -v b="$ffmpeg_ms" 'BEGIN { printf "%.2f", a / b }') (goal at most 0.50)"

if /usr/bin/time -f %M -o /dev/null true 2>/dev/null; then
  # Max RSS wobbles by about 150 KiB from run to run: growth is judged
  # against one decoded frame or 512 KiB, whichever is larger.
  frame_kib=$(((24 + height * width * 3) / 1024))
  allowed_kib=$((frame_kib > 512 ? frame_kib : 512))
  declare -A rss_kib=()
  for count in 30 "$frames"; do
    samples=""
    for _ in 1 2 3 4 5; do
      rm -f "$out"
      /usr/bin/time -f %M -o "$work/rss" "$kinestrip" make "$out" "${pngs[@]:0:count}" >/dev/null
      samples+=" $(cat "$work/rss")"
    done
    rss_kib[$count]=$(tr ' ' '\n' <<<"$samples" | grep . | sort -n | sed -n 3p)
  done
  growth=$((rss_kib[$frames] - rss_kib[30]))
  verdict=$([ "$growth" -lt "$allowed_kib" ] && echo "independent of the number of frames" ||
    echo "GROWS with the number of frames")
  echo "make max RSS (median of 5): ${rss_kib[30]} KiB for 30 frames, ${rss_kib[$frames]} KiB for $frames;" \
    "growth $growth KiB (allowed $allowed_kib): $verdict"
else
  echo "NOTE: GNU time (/usr/bin/time, Debian package time) is missing: the memory figures are skipped."
fi
