#!/usr/bin/env bash
# With a home folder that cannot be written (or does not exist) the program
# still starts, works and ends normally: it keeps no settings there.
#   unwritable_home.sh VELMORA
set -euo pipefail
velmora=$1
if [ -z "${E2E_ON_DISPLAY:-}" ]; then
  E2E_ON_DISPLAY=1 exec "$(dirname "$0")/on_display.sh" "$0" "$@"
fi
fail() { echo "e2e: $*" >&2; exit 1; }

HOME=/nonexistent/velmora-home XDG_CONFIG_HOME=/proc/velmora XDG_CACHE_HOME=/proc/velmora "$velmora" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 300); do
  main=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1 || true)
  [ -n "$main" ] && break
  sleep 0.1
done
[ -n "$main" ] || fail "the main window did not appear with an unwritable home"
sleep 0.3
xdotool mousemove --window "$main" 369 201 click 1  # "&Exit"
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after Exit"
trap - EXIT
wait "$pid" || fail "velmora exited with status $?"
echo "e2e: an unwritable home changes nothing"
