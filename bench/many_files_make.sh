#!/usr/bin/env bash
# `kinestrip make` of many small bitmaps against `cat` of the same files into
# one file: COUNTS (default "10 100 4000 10000") bitmaps of 64x64 (24-bit,
# pseudo-random, velmora_gen_bitmaps) on a tmpfs, on one processor (taskset,
# the last one allowed) and on all, with the tools taking turns in each of
# RUNS rounds (default 11): median wall time, fastest and slowest in
# brackets, and make/cat. With BEFORE_BUILD_DIR an earlier build's make takes
# its turn too. Then, for the largest count, the system calls a make makes
# (`strace -f -c`: opens, fstats, reads) and the peak memory (max RSS, GNU
# time) of make and of cat for each count. Goals: make/cat at most 1.05 at 10000 files
# on one processor and 1.10 at 10; peak memory growing by at most 0.5 MB from
# 10 to 10000 files. Every strip is checked against its bitmaps first.
#   bench/many_files_make.sh BUILD_DIR [BEFORE_BUILD_DIR]   (RUNS, COUNTS, BENCH_TMPFS may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bench/many_files_make.sh BUILD_DIR [BEFORE_BUILD_DIR]" >&2
  exit 2
fi
build_dir=$1
before_dir=${2:-}
kinestrip=$build_dir/tools/kinestrip/kinestrip
generate=$build_dir/bench/velmora_gen_bitmaps
check=$build_dir/bench/velmora_check_frames
runs=${RUNS:-11}
read -r -a counts <<<"${COUNTS:-10 100 4000 10000}"
tmpfs=${BENCH_TMPFS:-/dev/shm}
bench=many_files_make
. "$(dirname "$0")/checks.sh"
require_built "$build_dir" "$kinestrip" "$generate" "$check"
[ -z "$before_dir" ] || require_built "$before_dir" "$before_dir/tools/kinestrip/kinestrip"
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$bench: RUNS must be a positive number" >&2; exit 2; }
require_tmpfs "$tmpfs"

work=$(mktemp -d "$tmpfs/velmora-many.XXXXXX")
trap 'rm -rf "$work"' EXIT
largest=0
for count in "${counts[@]}"; do ((count > largest)) && largest=$count; done
# The generator names files with four digits: folders of at most 5000.
files=()
for ((part = 0; part * 5000 < largest; part++)); do
  mkdir "$work/$part"
  "$generate" "$work/$part" $((largest - part * 5000 > 5000 ? 5000 : largest - part * 5000)) 64 64
  files+=("$work/$part"/*.bmp)
done
one_cpu=$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')
tools=(make cat)
[ -z "$before_dir" ] || tools+=(before)

echo "make of many 64x64 bitmaps against cat, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r)"
echo "open files: soft $(ulimit -Sn), hard $(ulimit -Hn); one processor is $one_cpu"
echo

pin=()  # taskset in front of each tool, or nothing
run_tool() {  # TOOL COUNT: the tool's output of the first COUNT files in $work/out
  local list=("${files[@]:0:$2}")
  case $1 in
    make) "${pin[@]}" "$kinestrip" make "$work/out" "${list[@]}" >/dev/null ;;
    before) "${pin[@]}" "$before_dir/tools/kinestrip/kinestrip" make "$work/out" "${list[@]}" >/dev/null ;;
    cat) "${pin[@]}" cat "${list[@]}" >"$work/out" ;;
  esac
}
for count in "${counts[@]}"; do
  rm -f "$work/out"
  run_tool make "$count"
  "$check" kinestrip "$work/out" "${files[@]:0:$count}" ||
    { echo "$bench: the strip of $count files is wrong; nothing timed" >&2; exit 1; }
done

median() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '
    { v[NR] = $1 }
    END { printf "%.2f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000 }'
}
spread() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f-%.2f", v[1] / 1000, v[NR] / 1000 }'; }
for where in one all; do
  pin=()
  [ "$where" = one ] && pin=(taskset -c "$one_cpu")
  for count in "${counts[@]}"; do
    declare -A times=()
    for ((round = 0; round < runs; round++)); do
      for tool in "${tools[@]}"; do
        rm -f "$work/out"
        start=${EPOCHREALTIME/./}
        run_tool "$tool" "$count"
        end=${EPOCHREALTIME/./}
        times[$tool]+=" $((end - start))"
      done
    done
    line="$where processor(s), $count files: make $(median "${times[make]}") ms ($(spread "${times[make]}")),"
    line+=" cat $(median "${times[cat]}") ms, make/cat $(awk -v a="$(median "${times[make]}")" \
      -v b="$(median "${times[cat]}")" 'BEGIN { printf "%.2f", a / b }')"
    [ -z "$before_dir" ] || line+="; before $(median "${times[before]}") ms, before/cat $(awk \
      -v a="$(median "${times[before]}")" -v b="$(median "${times[cat]}")" 'BEGIN { printf "%.2f", a / b }')"
    echo "$line"
    unset times
  done
done

echo
if command -v strace >/dev/null; then
  for tool in "${tools[@]}"; do
    [ "$tool" = cat ] && continue
    program=$kinestrip
    [ "$tool" = before ] && program=$before_dir/tools/kinestrip/kinestrip
    rm -f "$work/out"
    taskset -c "$one_cpu" strace -f -c -o "$work/strace" "$program" make "$work/out" "${files[@]:0:$largest}" >/dev/null
    echo "$tool, $largest files, one processor, system calls: $(awk '$NF ~ /^(openat|newfstatat|fstat|pread64|read|close|fcntl|prlimit64)$/ {
      printf "%s %s, ", $NF, ($4 ~ /^[0-9]+$/ ? $4 : $3) }' "$work/strace")total $(awk '$NF == "total" { print $4 }' "$work/strace")"
  done
fi
# cat's too: the argument list alone grows every program's by about 50 bytes a path.
if /usr/bin/time -f %M -o /dev/null true 2>/dev/null; then
  for tool in "${tools[@]}"; do
    case $tool in
      make) program=("$kinestrip" make "$work/strip") ;;
      before) program=("$before_dir/tools/kinestrip/kinestrip" make "$work/strip") ;;
      cat) program=(cat) ;;
    esac
    line="$tool, peak memory (max RSS, median of 5):"
    for count in "${counts[@]}"; do
      samples=""
      for _ in 1 2 3 4 5; do
        rm -f "$work/out" "$work/strip"
        /usr/bin/time -f %M -o "$work/rss" "${program[@]}" "${files[@]:0:$count}" >"$work/out"
        samples+=" $(cat "$work/rss")"
      done
      line+=" $count files $(tr ' ' '\n' <<<"$samples" | grep . | sort -n | sed -n 3p) KiB,"
    done
    echo "${line%,}"
  done
fi
