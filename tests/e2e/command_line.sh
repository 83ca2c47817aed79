#!/usr/bin/env bash
# velmora --help and --version print and exit 0 with no display needed; the
# version is the one kinestrip --version prints; an unknown option is told
# on stderr, with the usage, and exits 2.
#   command_line.sh VELMORA KINESTRIP
set -uo pipefail
velmora=$1
kinestrip=$2
fail() { echo "command_line: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

help=$("$velmora" --help) || fail "--help exited with $?"
grep -q "^usage: velmora" <<<"$help" || fail "--help printed no usage: $help"
version=$("$velmora" --version) || fail "--version exited with $?"
expected=$("$kinestrip" --version | sed 's/^kinestrip (Velmora) //')
[ "$version" = "velmora $expected" ] || fail "velmora says '$version', kinestrip '$expected'"

"$velmora" --frobnicate >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "an unknown option exited with $status, not 2"
[ ! -s "$work/out" ] || fail "an unknown option printed on stdout: $(cat "$work/out")"
grep -q "unknown option '--frobnicate'" "$work/err" || fail "stderr does not name the option: $(cat "$work/err")"
