#!/usr/bin/env bash
# Every C and C++ source of the tree keeps to the house style of .clang-format.
# Prints what clang-format would change and fails when anything would.
#   check_format.sh ROOT
set -euo pipefail
root=$1
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/setup installs it)" >&2; exit 1; }
cd "$root"
# Every folder of the tree but build folders and the test inputs, so that a
# new folder is held to the style as well.
mapfile -d '' sources < <(find . -mindepth 2 \( -path './build*' -o -path './.*' -o -path './tests/test-inputs' \) \
  -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
[ "${#sources[@]}" -gt 0 ] || { echo "no sources found under $root" >&2; exit 1; }
clang-format --dry-run -Werror "${sources[@]}"
