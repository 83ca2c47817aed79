#!/usr/bin/env bash
# Runs a command on a fresh virtual X display of its own. A machine without
# Xvfb fails here, loudly: tests that need a display must not pass by being
# skipped.
#   on_display.sh COMMAND [ARGS...]
# Xvfb picks a free display number itself (-displayfd), so tests that run at
# the same time never share, or take down, each other's display, as
# `xvfb-run -a` may when two start together. -noreset: a server that resets
# when its last client leaves refuses, for a moment, the next program's
# connection, as a desktop's server (always with clients) never does.
set -euo pipefail
for tool in Xvfb xdotool import xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "on_display: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "on_display: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$(head -1 "$work/display")" "$@"
