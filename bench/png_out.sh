#!/usr/bin/env bash
# PNG out of kinestrip files, timed:
#   - `kinestrip thumbnail` of a strip of 100 frames of 1024x1024 and of a
#     strip of its first frame alone: goal 30 ms or less, and no slower for
#     the long strip (only the first record is read);
#   - `kinestrip extract --png` of 300 frames of 256x256 against ffmpeg
#     turning the same 300 bitmaps into PNG files in one run
#     (`ffmpeg -f image2 -i %04d.bmp %04d.png`): goal 0.5 x ffmpeg or less.
# Inputs are pseudo-random pixels from velmora_gen_bitmaps, on a tmpfs. Every
# output is checked before anything is timed (velmora_check_frames decodes
# each PNG with libspng: the frames against the bitmaps, the thumbnail
# against the mean of each 8x8 block). Each figure is the median wall time of
# RUNS runs (default 11), the tools taking turns, fastest and slowest in
# brackets. ffmpeg (Debian package ffmpeg) is needed for the comparison only.
#   bench/png_out.sh BUILD_DIR        (RUNS=N and BENCH_TMPFS=DIR may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: bench/png_out.sh BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
kinestrip=$build_dir/tools/kinestrip/kinestrip
generate=$build_dir/bench/velmora_gen_bitmaps
check=$build_dir/bench/velmora_check_frames
runs=${RUNS:-11}
tmpfs=${BENCH_TMPFS:-/dev/shm}
bench=png_out
. "$(dirname "$0")/checks.sh"
require_built "$build_dir" "$kinestrip" "$generate" "$check"
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "png_out: RUNS must be a positive number" >&2; exit 2; }
require_tmpfs "$tmpfs"
have_ffmpeg=true
command -v ffmpeg >/dev/null 2>&1 || { have_ffmpeg=false; echo "NOTE: ffmpeg is not installed: its comparison is skipped."; }

work=$(mktemp -d "$tmpfs/velmora-png.XXXXXX")
trap 'rm -rf "$work"' EXIT
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
echo "PNG out of kinestrip files, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r)"
echo "build:   $build_dir (CMAKE_BUILD_TYPE=${build_type:-?})"
$have_ffmpeg && echo "tools:   $(ffmpeg -version | head -1 | cut -d' ' -f1-3)"
echo

# Runs a command; leaves its wall time in $elapsed_us.
timed() {
  local start=${EPOCHREALTIME/./}
  "$@" >/dev/null
  local end=${EPOCHREALTIME/./}
  elapsed_us=$((end - start))
}
summary_ms() {  # "median (min-max)" of microsecond counts, in milliseconds
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '
    { v[NR] = $1 }
    END {
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.1f ms (%.1f-%.1f)\n", median / 1000, v[1] / 1000, v[NR] / 1000
    }'
}
median_us() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Thumbnails.
mkdir "$work/big"
"$generate" "$work/big" 100 1024 1024
"$kinestrip" make "$work/long.ks" "$work/big"/*.bmp >/dev/null
"$kinestrip" make "$work/one.ks" "$work/big/0001.bmp" >/dev/null
for strip in long one; do
  "$kinestrip" thumbnail "$work/$strip.ks" "$work/$strip.png"
  "$check" thumbnail "$work/$strip.png" 128 "$work/big/0001.bmp" ||
    { echo "png_out: the thumbnail of $strip.ks is wrong; nothing timed" >&2; exit 1; }
done
declare -A thumb_times=()
for ((round = 0; round < runs; round++)); do
  for strip in long one; do
    timed "$kinestrip" thumbnail "$work/$strip.ks" "$work/$strip.png"
    thumb_times[$strip]+=" $elapsed_us"
  done
done
echo "kinestrip thumbnail (128), 100 x 1024x1024: $(summary_ms "${thumb_times[long]}")"
echo "kinestrip thumbnail (128),   1 x 1024x1024: $(summary_ms "${thumb_times[one]}")"

# Frames as PNG files.
mkdir "$work/small"
"$generate" "$work/small" 300 256 256
inputs=("$work/small"/*.bmp)
"$kinestrip" make "$work/small.ks" "${inputs[@]}" >/dev/null
run_extract() { rm -rf "$work/ks"; "$kinestrip" extract --png "$work/small.ks" "$work/ks"; }
run_ffmpeg() {
  rm -rf "$work/ff" && mkdir "$work/ff"
  ffmpeg -nostdin -loglevel error -f image2 -i "$work/small/%04d.bmp" "$work/ff/%04d.png"
}
tools=(extract)
$have_ffmpeg && tools+=(ffmpeg)
run_extract && "$check" png "$work/ks/frame%04d.png" 0 "${inputs[@]}" ||
  { echo "png_out: extract --png gave wrong frames; nothing timed" >&2; exit 1; }
if $have_ffmpeg; then
  run_ffmpeg && "$check" png "$work/ff/%04d.png" 1 "${inputs[@]}" ||
    { echo "png_out: ffmpeg gave wrong frames; nothing timed" >&2; exit 1; }
fi
declare -A times=()
for ((round = 0; round < runs; round++)); do
  for tool in "${tools[@]}"; do
    timed "run_$tool"
    times[$tool]+=" ${elapsed_us}"
  done
done
echo "kinestrip extract --png, 300 x 256x256:     $(summary_ms "${times[extract]}"), $(du -sk "$work/ks" | cut -f1) KiB"
if $have_ffmpeg; then
  echo "ffmpeg bitmaps to PNG,   300 x 256x256:     $(summary_ms "${times[ffmpeg]}"), $(du -sk "$work/ff" | cut -f1) KiB"
  awk -v a="$(median_us "${times[extract]}")" -v b="$(median_us "${times[ffmpeg]}")" \
    'BEGIN { printf "extract --png / ffmpeg: %.2f (goal 0.50 or less)\n", a / b }'
fi
