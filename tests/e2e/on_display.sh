#!/usr/bin/env bash
# Runs a command on a fresh virtual X display. A machine without Xvfb fails
# here, loudly: tests that need a display must not pass by being skipped.
#   on_display.sh COMMAND [ARGS...]
set -euo pipefail
for tool in xvfb-run xdotool import xwininfo; do
  command -v "$tool" >/dev/null || { echo "on_display: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
exec xvfb-run -a --server-args="-screen 0 1024x768x24" "$@"
