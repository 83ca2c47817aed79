#!/usr/bin/env bash
# Time and peak memory (max RSS) of `kinestrip info` and `kinestrip extract`
# on strips of many records: sparse files of header-only records of an empty
# picture (all bytes zero), 0.1 GB (4.5 million records) and 1 GB (44.7
# million). Both commands read the records one after another and keep no list
# of them, so their memory must not grow with the number of records: the goal
# is at most 1 MiB more for the 1 GB file than for the 0.1 GB one. info's
# output goes to a file on the same file system (it prints one line per
# record); extract skips every record and says so in one line.
#   bench/info_extract_many_records.sh BUILD_DIR     (BENCH_DIR=DIR may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: bench/info_extract_many_records.sh BUILD_DIR" >&2
  exit 2
fi
kinestrip=$1/tools/kinestrip/kinestrip
bench=info_extract_many_records
. "$(dirname "$0")/checks.sh"
require_built "$1" "$kinestrip"
require_gnu_time
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/velmora-many-records.XXXXXX")
trap 'rm -rf "$work"' EXIT

declare -A rss_kib=()
for size in 100M 1G; do
  strip=$work/strip-$size.ks
  truncate -s "$size" "$strip"
  for command in info extract; do
    rm -rf "$work/frames"
    args=("$strip")
    [ "$command" = extract ] && args+=("$work/frames")
    # Both refuse the file (exit 1): it ends in part of a record and holds no picture.
    "$gnu_time" -f '%e %M' -o "$work/measure" "$kinestrip" "$command" "${args[@]}" >"$work/out" 2>"$work/err" || true
    read -r seconds kib < <(tail -n 1 "$work/measure")
    rss_kib[$command-$size]=$kib
    printf '%-8s %5s: %7.2f s, max RSS %7d KiB, %s lines of output\n' "$command" "$size" "$seconds" "$kib" \
      "$(($(wc -l <"$work/out") + $(wc -l <"$work/err")))"
  done
  rm -f "$strip" "$work/out" "$work/err"
done
for command in info extract; do
  growth=$((rss_kib[$command-1G] - rss_kib[$command-100M]))
  verdict=$([ "$growth" -le 1024 ] && echo "independent of the number of records" ||
    echo "GROWS with the number of records")
  printf '%s: growth %d KiB from 0.1 GB to 1 GB (allowed 1024): %s\n' "$command" "$growth" "$verdict"
done
