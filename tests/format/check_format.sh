#!/usr/bin/env bash
# Every C and C++ source of the tree keeps to the house style of .clang-format.
# Prints what clang-format would change and fails when anything would.
#   check_format.sh ROOT
set -euo pipefail
root=$1
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/setup installs it)" >&2; exit 1; }
cd "$root"
mapfile -d '' sources < <(find app bench bmp editor file fuzz image kinestrip model platform res sound tests tools ui \
  -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -not -path 'tests/test-inputs/*' -print0 | sort -z)
clang-format --dry-run -Werror "${sources[@]}"
