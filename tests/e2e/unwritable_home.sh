#!/usr/bin/env bash
# With a home folder that cannot be written (or does not exist) the program
# still starts, works and ends normally: it keeps no settings there.
#   unwritable_home.sh VELMORA
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
velmora=$1
. "$(dirname "$0")/helpers.sh"

HOME=/proc/velmora-home XDG_CONFIG_HOME=/proc/velmora XDG_STATE_HOME=/proc/velmora XDG_CACHE_HOME=/proc/velmora "$velmora" &
pid=$!
main=$(wait_for_window Velmora) || fail "the main window did not appear with an unwritable home"
sleep 0.3
click_in "$main" 369 201  # "&Exit"
wait_for_exit "$pid" || fail "the program did not end after Exit"
wait "$pid" || fail "velmora exited with status $?"
echo "e2e: an unwritable home changes nothing"
