#!/usr/bin/env bash
# How fast `kinestrip make` turns bitmaps into a kinestrip file, against the
# floor of merely reading and writing the same bytes (`cat` of the bitmaps
# into one file), against the bare two copies any converter makes (the
# bitmaps read into memory and written out, no exchange: velmora_plain_convert
# --copy, the floor of converting on one processor), against a plain
# one-thread C converter (velmora_plain_convert) and
# against ffmpeg turning the same sequence into raw RGB. Two sets: 300
# bitmaps of 256x256 and 100 of 1024x1024, 24-bit, bottom-up,
# pseudo-random pixels from velmora_gen_bitmaps; inputs and outputs on a
# tmpfs, so no disk is timed. Every tool's output is checked byte for byte
# (velmora_check_frames) before anything is timed, and its size after every
# timed run. Each figure is the median wall time of RUNS runs (default 7),
# the tools taking turns within each round, with the fastest and slowest run
# in brackets; the output file is deleted right before every run. Read
# make/cat as the converter's overhead over bare I/O: the goal is at most 1.00
# at both sizes on two processors or more, 1.20 on one. make/copy places it
# against the two-copy floor, make/plain against the plain converter,
# ffmpeg/cat and make/ffmpeg against a general one. The copy's output holds
# the records with their bytes unexchanged: only its size is checked.
# Two other harnesses, for every tool alike: PAUSE=SECONDS waits that long
# between the delete and the run; LOAD=CPU,... keeps one busy loop running on
# each of those processors while the tools are timed.
# Last comes the peak memory (max RSS) of `kinestrip make` for the first 30
# and for all frames of each set: it must not grow with the number of frames.
# ffmpeg is optional (Debian package ffmpeg): without it, or with FFMPEG=0,
# its column is skipped. GNU time (Debian package time) is needed for the
# memory figures.
#   bench/make_vs_cat.sh BUILD_DIR   (RUNS=N, BENCH_TMPFS=DIR, PAUSE=S, LOAD=CPUS may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: bench/make_vs_cat.sh BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
kinestrip=$build_dir/tools/kinestrip/kinestrip
generate=$build_dir/bench/velmora_gen_bitmaps
check=$build_dir/bench/velmora_check_frames
plain=$build_dir/bench/velmora_plain_convert
runs=${RUNS:-7}
tmpfs=${BENCH_TMPFS:-/dev/shm}
pause=${PAUSE:-0}
load=${LOAD:-}
gnu_time=/usr/bin/time

bench=make_vs_cat
. "$(dirname "$0")/checks.sh"
require_built "$build_dir" "$kinestrip" "$generate" "$check" "$plain"
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "make_vs_cat: RUNS must be a positive number" >&2
  exit 2
fi
if ! [[ $pause =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
  echo "make_vs_cat: PAUSE must be a number of seconds" >&2
  exit 2
fi
if ! [[ $load =~ ^([0-9]+(,[0-9]+)*)?$ ]]; then
  echo "make_vs_cat: LOAD must be a list of processors, such as 2 or 2,3" >&2
  exit 2
fi
require_tmpfs "$tmpfs"

tools=(make cat copy plain)
if [ "${FFMPEG:-1}" = 0 ]; then
  echo "NOTE: FFMPEG=0: its column is skipped."
elif command -v ffmpeg >/dev/null 2>&1; then
  tools+=(ffmpeg)
else
  echo "NOTE: ffmpeg is not installed (optional, Debian package ffmpeg): its column is skipped."
fi
have_gnu_time=true
if ! "$gnu_time" -f %M -o /dev/null true 2>/dev/null; then
  have_gnu_time=false
  echo "NOTE: GNU time ($gnu_time, Debian package time) is missing: the memory figures are skipped."
fi

work=$(mktemp -d "$tmpfs/velmora-bench.XXXXXX")
busy_loops=()
stop_busy_loops() {
  local pid
  for pid in "${busy_loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  busy_loops=()
}
trap 'stop_busy_loops; rm -rf "$work"' EXIT

cache_value() {  # the value of a CMake cache entry of the build, or "?"
  sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt" 2>/dev/null | grep . || echo "?"
}
build_type=$(cache_value CMAKE_BUILD_TYPE)
sanitize=$(cache_value VELMORA_SANITIZE)

echo "kinestrip make vs cat vs ffmpeg, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r)"
echo "build:   $build_dir (CMAKE_BUILD_TYPE=$build_type, VELMORA_SANITIZE=$sanitize)"
case "$build_type:$sanitize" in
  Release:OFF | RelWithDebInfo:OFF | Release:? | RelWithDebInfo:?) ;;
  *) echo "WARNING: not an optimised build without sanitizers; its figures mean little." ;;
esac
echo "files:   $work (tmpfs)"
echo "harness: affinity $(taskset -pc $$ | sed 's/.*: //'), pause ${pause} s before each run, busy loops on: ${load:-none}"
ffmpeg_version=""
if [[ " ${tools[*]} " == *" ffmpeg "* ]]; then ffmpeg_version=", $(ffmpeg -version | head -1 | cut -d' ' -f1-3)"; fi
echo "tools:   $(cat --version | head -1)$ffmpeg_version"
echo

# The command lines under test. $inputs, $set_dir and $out belong to the set
# being measured.
run_make() { "$kinestrip" make "$out" "${inputs[@]}"; }
run_cat() { cat "${inputs[@]}" >"$out"; }
run_copy() { "$plain" --copy "$out" "${inputs[@]}"; }
run_plain() { "$plain" "$out" "${inputs[@]}"; }
run_ffmpeg() {
  ffmpeg -nostdin -loglevel error -f image2 -i "$set_dir/%04d.bmp" -f rawvideo -pix_fmt rgb24 "$out"
}

# Runs one tool on a fresh output; leaves the wall time in $elapsed_us.
timed_run() {
  rm -f "$out"
  if [ "$pause" != 0 ]; then sleep "$pause"; fi
  local start=${EPOCHREALTIME/./}
  "run_$1" >/dev/null
  local end=${EPOCHREALTIME/./}
  elapsed_us=$((end - start))
}

# "median min max" of a list of microsecond counts, in milliseconds.
summary_ms() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '
    { v[NR] = $1 }
    END {
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.1f %.1f %.1f\n", median / 1000, v[1] / 1000, v[NR] / 1000
    }'
}

# "median (fastest-slowest)" of a list of ratios.
summary_ratios() {
  tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '
    { v[NR] = $1 }
    END { printf "%.2f (%.2f-%.2f)\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
gigabytes_per_second() { awk -v bytes="$1" -v ms="$2" 'BEGIN { printf "%.2f", bytes / (ms * 1e6) }'; }

declare -A label=([make]="kinestrip make" [cat]=cat [copy]="two copies" [plain]="plain C" [ffmpeg]=ffmpeg)

declare -A median_ms
for set in "256 256 300" "1024 1024 100"; do
  read -r width height frames <<<"$set"
  set_dir=$work/${width}x${height}
  out=$work/out
  mkdir -p "$set_dir"
  "$generate" "$set_dir" "$frames" "$width" "$height"
  inputs=("$set_dir"/*.bmp)
  input_bytes=$(cat "${inputs[@]}" | wc -c)
  row_bytes=$(((width * 3 + 3) / 4 * 4))
  declare -A expected_bytes=(
    [make]=$((frames * (24 + height * row_bytes)))
    [cat]=$input_bytes
    [copy]=$((frames * (24 + height * row_bytes)))
    [plain]=$((frames * (24 + height * row_bytes)))
    [ffmpeg]=$((frames * width * height * 3))
  )

  # Right before fast: each tool once, its output checked in full.
  for tool in "${tools[@]}"; do
    timed_run "$tool"
    case $tool in
      make | plain) "$check" kinestrip "$out" "${inputs[@]}" ;;
      copy) [ "$(stat -c %s "$out")" = "${expected_bytes[copy]}" ] ;;
      cat) cmp -s <(cat "${inputs[@]}") "$out" ;;
      ffmpeg) "$check" rgb24 "$out" "${inputs[@]}" ;;
    esac || { echo "make_vs_cat: $tool gave a wrong output for ${width}x${height}; nothing timed" >&2; exit 1; }
  done

  declare -A times=() round_us=()
  round_ratios=""
  for cpu in ${load//,/ }; do
    taskset -c "$cpu" bash -c 'while :; do :; done' &
    busy_loops+=($!)
  done
  for ((round = 0; round < runs; round++)); do
    for ((turn = 0; turn < ${#tools[@]}; turn++)); do
      tool=${tools[(round + turn) % ${#tools[@]}]}
      timed_run "$tool"
      actual=$(stat -c %s "$out")
      if [ "$actual" != "${expected_bytes[$tool]}" ]; then
        echo "make_vs_cat: $tool wrote $actual bytes instead of ${expected_bytes[$tool]}" >&2
        exit 1
      fi
      times[$tool]+=" $elapsed_us"
      round_us[$tool]=$elapsed_us
    done
    round_ratios+=" $(ratio "${round_us[make]}" "${round_us[cat]}")"
  done
  stop_busy_loops
  rm -f "$out"

  printf '%dx%d, %d frames, %.1f MB of bitmaps: median (fastest-slowest) of %d runs\n' \
    "$width" "$height" "$frames" "$(awk -v b="$input_bytes" 'BEGIN { print b / 1e6 }')" "$runs"
  for tool in "${tools[@]}"; do
    read -r median fastest slowest <<<"$(summary_ms "${times[$tool]}")"
    median_ms[$tool]=$median
    printf '  %-15s %8.1f ms  (%.1f-%.1f)  %5.2f GB/s of bitmaps\n' "${label[$tool]}" \
      "$median" "$fastest" "$slowest" "$(gigabytes_per_second "$input_bytes" "$median")"
  done
  make_cat=$(ratio "${median_ms[make]}" "${median_ms[cat]}")
  goal=$([ "$(nproc)" -ge 2 ] && echo 1.00 || echo 1.20)
  verdict=$(awk -v r="$make_cat" -v g="$goal" 'BEGIN { print (r <= g ? "met" : "NOT met") }')
  printf '  make/cat %s (goal <= %s: %s)   copy/cat %s   make/copy %s   make/plain %s' "$make_cat" "$goal" \
    "$verdict" "$(ratio "${median_ms[copy]}" "${median_ms[cat]}")" "$(ratio "${median_ms[make]}" "${median_ms[copy]}")" \
    "$(ratio "${median_ms[make]}" "${median_ms[plain]}")"
  if [ -n "${median_ms[ffmpeg]:-}" ]; then
    printf '   ffmpeg/cat %s   make/ffmpeg %s' "$(ratio "${median_ms[ffmpeg]}" "${median_ms[cat]}")" \
      "$(ratio "${median_ms[make]}" "${median_ms[ffmpeg]}")"
  fi
  printf '\n  make/cat round by round: median %s\n\n' "$(summary_ratios "$round_ratios")"

  if $have_gnu_time; then
    # Max RSS wobbles by about 150 KiB from run to run, so growth is judged
    # against one frame or 512 KiB, whichever is larger. Each figure is the
    # least of five runs: once the producer is found waiting to run (other
    # work on its processor, or on a virtual machine the host), the writer
    # holds records it made ahead, up to 4 MiB or one record whatever the
    # number of frames, in some runs and not in others; growth with the
    # frames would show in all.
    frame_kib=$(((24 + height * row_bytes) / 1024))
    allowed_kib=$((frame_kib > 512 ? frame_kib : 512))
    declare -A rss_kib=()
    for count in 30 "$frames"; do
      samples=""
      for _ in 1 2 3 4 5; do
        rm -f "$out"
        "$gnu_time" -f %M -o "$work/rss" "$kinestrip" make "$out" "${inputs[@]:0:count}" >/dev/null
        samples+=" $(cat "$work/rss")"
      done
      rss_kib[$count]=$(tr ' ' '\n' <<<"$samples" | grep . | sort -n | head -1)
    done
    rm -f "$out"
    growth=$((rss_kib[$frames] - rss_kib[30]))
    verdict=$([ "$growth" -lt "$allowed_kib" ] && echo "independent of the number of frames" ||
      echo "GROWS with the number of frames")
    printf '  kinestrip make max RSS (least of 5): %d KiB for 30 frames, %d KiB for %d frames;\n' \
      "${rss_kib[30]}" "${rss_kib[$frames]}" "$frames"
    printf '  growth %d KiB (allowed %d; one frame is %d KiB): %s\n\n' "$growth" "$allowed_kib" "$frame_kib" "$verdict"
  fi
  rm -rf "$set_dir"
done
