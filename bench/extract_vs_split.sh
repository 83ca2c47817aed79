#!/usr/bin/env bash
# How fast `kinestrip extract` writes a strip's frames out as bitmaps, against
# the floor of cutting the same file into as many files: `split -b` with the
# record's size. The strip is made by `kinestrip make` from FRAMES bitmaps of
# SIDE x SIDE (default 1000 of 256x256, 197 MB) on a tmpfs, so no disk is
# timed. Extract's output is checked before anything is timed: made into a
# strip again, it must give the same file. Both tools get the same
# conditions: before each run the output folder is removed and made again
# empty, and they take turns going first from one round to the next. Each
# figure is the median of RUNS rounds (default 9) with the fastest and
# slowest run; extract/split is also given round by round. Goal: at most 1.10.
#   bench/extract_vs_split.sh BUILD_DIR   (RUNS=N, FRAMES=N, SIDE=N, BENCH_TMPFS=DIR may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: bench/extract_vs_split.sh BUILD_DIR" >&2
  exit 2
fi
kinestrip=$1/tools/kinestrip/kinestrip
generate=$1/bench/velmora_gen_bitmaps
runs=${RUNS:-9}
frames=${FRAMES:-1000}
side=${SIDE:-256}
tmpfs=${BENCH_TMPFS:-/dev/shm}
bench=extract_vs_split
. "$(dirname "$0")/checks.sh"
require_built "$1" "$kinestrip" "$generate"
for value in "$runs" "$frames" "$side"; do
  if ! [[ $value =~ ^[1-9][0-9]*$ ]]; then
    echo "extract_vs_split: RUNS, FRAMES and SIDE must be positive numbers" >&2
    exit 2
  fi
done
require_tmpfs "$tmpfs"
work=$(mktemp -d "$tmpfs/velmora-extract.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/bitmaps"
"$generate" "$work/bitmaps" "$frames" "$side" "$side"
strip=$work/strip.ks
"$kinestrip" make "$strip" "$work"/bitmaps/*.bmp >/dev/null
rm -rf "$work/bitmaps"
record_bytes=$((24 + side * ((side * 3 + 3) / 4 * 4)))
out=$work/out

run_extract() { "$kinestrip" extract "$strip" "$out" >/dev/null; }
run_split() { split -b "$record_bytes" -a 4 -d "$strip" "$out/frame"; }

# Runs one tool into a fresh, empty folder; leaves the wall time in $elapsed_us.
timed_run() {
  rm -rf "$out"
  mkdir "$out"
  local start=${EPOCHREALTIME/./}
  "run_$1"
  local end=${EPOCHREALTIME/./}
  elapsed_us=$((end - start))
}

timed_run extract
"$kinestrip" make "$work/again.ks" "$out"/*.bmp >/dev/null
if ! cmp -s "$strip" "$work/again.ks"; then
  echo "extract_vs_split: the extracted frames do not make the same strip again; nothing timed" >&2
  exit 1
fi
rm -f "$work/again.ks"

summary() {  # "median (fastest-slowest)" of a list of numbers, scaled by $2
  tr ' ' '\n' <<<"$1" | grep . | sort -g | awk -v scale="$2" '
    { v[NR] = $1 / scale }
    END { printf "%.2f (%.2f-%.2f)", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}

tools=(extract split)
declare -A times=() this_round=()
ratios=""
for ((round = 0; round < runs; round++)); do
  for ((turn = 0; turn < 2; turn++)); do
    tool=${tools[(round + turn) % 2]}
    timed_run "$tool"
    count=$(find "$out" -type f | wc -l)
    if [ "$count" != "$frames" ]; then
      echo "extract_vs_split: $tool wrote $count files instead of $frames" >&2
      exit 1
    fi
    times[$tool]+=" $elapsed_us"
    this_round[$tool]=$elapsed_us
  done
  ratios+=" $(awk -v a="${this_round[extract]}" -v b="${this_round[split]}" 'BEGIN { print a / b }')"
done

echo "kinestrip extract vs split -b, $(date -u '+%Y-%m-%d %H:%M UTC'), affinity $(taskset -pc $$ | sed 's/.*: //')"
echo "$frames frames of ${side}x${side} ($((frames * record_bytes / 1000000)) MB) on $tmpfs; median (fastest-slowest) of $runs rounds"
echo "  kinestrip extract  $(summary "${times[extract]}" 1000) ms"
echo "  split -b           $(summary "${times[split]}" 1000) ms"
echo "  extract/split round by round $(summary "$ratios" 1) (goal <= 1.10)"
