#!/usr/bin/env bash
# The check names a planted back-include by file and line and fails on it.
#   planted_back_include.sh PYTHON CHECK FIXTURE_TREE
set -uo pipefail
python=$1 check=$2 tree=$3
out=$("$python" "$check" "$tree")
status=$?
expected='low/Low.h:3: low/ may not include high/High.h (high/)'
[ "$status" -eq 1 ] || { echo "the check exited $status on a back-include, not 1"; exit 1; }
[ "$out" = "$expected" ] || { printf 'the check printed:\n%s\nnot:\n%s\n' "$out" "$expected"; exit 1; }
