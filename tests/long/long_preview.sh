#!/usr/bin/env bash
# The editor's preview left running over 50 bitmaps for two minutes of real
# time (about 1,200 steps of 100 ms) in the real program on a virtual X
# display. Passes when the resident memory stops growing after the first
# cycle, no file descriptor is left open, and a step costs well under its
# 100 ms tick (the program's processor time per tick). Prints the figures.
#   long_preview.sh VELMORA [SECONDS]     (120 by default)
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
seconds=${2:-120}
. "$(dirname "$0")/../e2e/helpers.sh"
require_tools "long preview" xdotool python3
fail() { echo "long preview: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 50 bitmaps of 160 × 120, each its own colour.
for ((i = 0; i < 50; i++)); do
  printf '%s/%02d.bmp 160 120 %d %d %d\n' "$work" "$i" $((i * 53 % 256)) $((i * 91 % 256)) $((i * 37 % 256))
done | write_solid_bitmaps

start_velmora "$velmora"
open_editor
for i in $(seq -f %02g 0 49); do
  click_in "$editor" 162 287  # picture edit 1023
  xdotool key ctrl+a
  xdotool type --delay 1 "$work/$i.bmp"
  click_in "$editor" 60 287   # "&Add"
done

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
fds() { ls "/proc/$pid/fd" | wc -l; }
# Processor time of the program so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

click_in "$editor" 325 313  # "&Preview"
sleep 5                      # the first cycle of 50 steps
rss_first=$(rss_kib)
fds_first=$(fds)
cpu_first=$(cpu_ticks)
start=$(date +%s.%N)
rss_max=$rss_first
while :; do
  sleep 5
  kill -0 "$pid" 2>/dev/null || fail "the program ended while the preview ran"
  now=$(rss_kib)
  [ "$now" -gt "$rss_max" ] && rss_max=$now
  elapsed=$(python3 -c "print($(date +%s.%N) - $start)")
  python3 -c "import sys; sys.exit(0 if $elapsed >= $seconds else 1)" && break
done
rss_last=$(rss_kib)
fds_last=$(fds)
cpu_last=$(cpu_ticks)
hz=$(getconf CLK_TCK)
click_in "$editor" 325 313  # stop
click_in "$editor" 438 347  # "&Close"
click_in "$main" 369 201    # "&Exit"
wait "$pid" || fail "velmora exited with status $?"
trap 'rm -rf "$work"' EXIT

steps=$(python3 -c "print(int($elapsed * 10))")
per_step_ms=$(python3 -c "print(round(($cpu_last - $cpu_first) * 1000.0 / $hz / $steps, 2))")
echo "long preview: ${elapsed%.*} s, about $steps steps"
echo "long preview: resident memory after the first cycle $rss_first KiB, highest $rss_max KiB, at the end $rss_last KiB"
echo "long preview: open descriptors $fds_first after the first cycle, $fds_last at the end"
echo "long preview: processor time per 100 ms step $per_step_ms ms"
[ $((rss_max - rss_first)) -le 1024 ] || fail "resident memory grew by $((rss_max - rss_first)) KiB"
[ "$fds_last" -eq "$fds_first" ] || fail "descriptors went from $fds_first to $fds_last"
python3 -c "import sys; sys.exit(0 if $per_step_ms < 20 else 1)" || fail "a step costs $per_step_ms ms"
