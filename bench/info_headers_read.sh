#!/usr/bin/env bash
# `kinestrip info` and `info --json` of a strip of 10000 frames of 64x64
# (records of 12 KB, made from velmora_gen_bitmaps' pseudo-random bitmaps)
# against `cat STRIP > /dev/null`, on a tmpfs, the tools (and an earlier
# build's info, when given) taking turns in each of RUNS rounds (default 11):
# median wall time, fastest and slowest in brackets, and the ratio to cat.
# Then the bytes each info reads (`strace -e pread64,read`, summed): a walk
# over the headers alone should read about 24 bytes a record. Goal: info and
# info --json at most 0.3 x cat.
#   bench/info_headers_read.sh BUILD_DIR [BEFORE_BUILD_DIR]   (RUNS, BENCH_TMPFS may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bench/info_headers_read.sh BUILD_DIR [BEFORE_BUILD_DIR]" >&2
  exit 2
fi
build_dir=$1
before_dir=${2:-}
kinestrip=$build_dir/tools/kinestrip/kinestrip
generate=$build_dir/bench/velmora_gen_bitmaps
runs=${RUNS:-11}
tmpfs=${BENCH_TMPFS:-/dev/shm}
bench=info_headers_read
. "$(dirname "$0")/checks.sh"
require_built "$build_dir" "$kinestrip" "$generate"
[ -z "$before_dir" ] || require_built "$before_dir" "$before_dir/tools/kinestrip/kinestrip"
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$bench: RUNS must be a positive number" >&2; exit 2; }
require_tmpfs "$tmpfs"

work=$(mktemp -d "$tmpfs/velmora-info.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/0" "$work/1"
"$generate" "$work/0" 5000 64 64
"$generate" "$work/1" 5000 64 64
strip=$work/strip.ks
"$kinestrip" make "$strip" "$work"/0/*.bmp "$work"/1/*.bmp >/dev/null
rm -rf "$work/0" "$work/1"
{ "$kinestrip" info "$strip" || true; } | grep -q "^10000 frames" || { echo "$bench: info does not see 10000 frames" >&2; exit 1; }

echo "info of 10000 records of 64x64 against cat, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r)"
echo "strip: $(stat -c %s "$strip") bytes"
tools=(info json cat)
[ -z "$before_dir" ] || tools+=(before before-json)
run_tool() {
  case $1 in
    info) "$kinestrip" info "$strip" ;;
    json) "$kinestrip" info --json "$strip" ;;
    before) "$before_dir/tools/kinestrip/kinestrip" info "$strip" ;;
    before-json) "$before_dir/tools/kinestrip/kinestrip" info --json "$strip" ;;
    cat) cat "$strip" ;;
  esac >/dev/null
}
declare -A times=()
for ((round = 0; round < runs; round++)); do
  for tool in "${tools[@]}"; do
    start=${EPOCHREALTIME/./}
    run_tool "$tool" || true  # info says 1 when a strip breaks players' expectations
    end=${EPOCHREALTIME/./}
    times[$tool]+=" $((end - start))"
  done
done
median() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '
    { v[NR] = $1 } END { printf "%.2f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000 }'
}
spread() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f-%.2f", v[1] / 1000, v[NR] / 1000 }'; }
cat_ms=$(median "${times[cat]}")
echo "cat > /dev/null: $cat_ms ms ($(spread "${times[cat]}"))"
for tool in "${tools[@]}"; do
  [ "$tool" = cat ] && continue
  ms=$(median "${times[$tool]}")
  echo "$tool: $ms ms ($(spread "${times[$tool]}")), $(awk -v a="$ms" -v b="$cat_ms" 'BEGIN { printf "%.2f", a / b }') x cat"
done
if command -v strace >/dev/null; then
  for tool in "${tools[@]}"; do
    [ "$tool" = cat ] && continue
    strace -f -e trace=pread64,read -o "$work/strace" bash -c "$(declare -p strip kinestrip before_dir); \
      $(declare -f run_tool); run_tool $tool" || true
    # Only the reads of the strip's descriptor count: not the loader's. A read
    # on a helper thread may be logged in two lines: its end ("resumed") counts.
    awk -F'= ' '(/pread64\(|read\(/ || /resumed>/) && !/ELF|unfinished/ && $NF ~ /^[0-9]+$/ {
        if ($NF + 0 > 0) { bytes += $NF; calls++ } }
      END { printf "'"$tool"': %d reads, %d bytes (%.1f a record)\n", calls, bytes, bytes / 10000 }' "$work/strace"
  done
fi
