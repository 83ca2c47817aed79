#!/usr/bin/env bash
# With no display, velmora prints exactly one line on stderr and exits with 1.
set -uo pipefail
err=$(mktemp)
trap 'rm -f "$err"' EXIT
"$1" 2>"$err" >/dev/null
status=$?
[ "$status" -eq 1 ] || { echo "exit status $status, not 1" >&2; exit 1; }
[ "$(wc -l <"$err")" -eq 1 ] || { echo "stderr was not one line:" >&2; cat "$err" >&2; exit 1; }
grep -q display "$err" || { echo "stderr does not mention the display: $(cat "$err")" >&2; exit 1; }
