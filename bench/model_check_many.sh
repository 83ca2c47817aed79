#!/usr/bin/env bash
# Time of `kinestrip model check` run once a folder over 1000 model folders,
# as a build script checks every character of a game: each folder holds two
# strips of 8 frames of 64 × 64 and two short sounds. The goal is at most 2 ms
# a folder, the command's start included. Every check must pass, and one
# broken folder must be refused, before anything is timed.
#   bench/model_check_many.sh BUILD_DIR     (FOLDERS=N, BENCH_TMPFS=DIR may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: bench/model_check_many.sh BUILD_DIR" >&2
  exit 2
fi
kinestrip=$1/tools/kinestrip/kinestrip
bench=model_check_many
. "$(dirname "$0")/checks.sh"
require_built "$1" "$kinestrip"
folders=${FOLDERS:-1000}
tmpfs=${BENCH_TMPFS:-/dev/shm}
require_tmpfs "$tmpfs"
work=$(mktemp -d "$tmpfs/velmora-model-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One model, then copies of it.
python3 - "$work/model" <<'PY'
import os, struct, sys
folder = sys.argv[1]
os.makedirs(folder)
def strip(path, frames, side):
    row = (side * 3 + 3) // 4 * 4
    with open(path, "wb") as out:
        for frame in range(frames):
            out.write(struct.pack("<6i", side, side, 1, 24, 1, row * side))
            out.write(bytes([frame % 256, 40, 80]) * side * (row // 3) + bytes(row % 3) * side)
def sound(path, samples):
    data = struct.pack("<%dh" % samples, *([1000] * samples))
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt ")
        out.write(struct.pack("<IHHIIHH", 16, 1, 1, 22050, 44100, 2, 16))
        out.write(b"data" + struct.pack("<I", len(data)) + data)
strip(os.path.join(folder, "move.ks"), 8, 64)
strip(os.path.join(folder, "jump.ks"), 8, 64)
sound(os.path.join(folder, "move.wav"), 11025)
sound(os.path.join(folder, "jump.wav"), 5512)
PY
for ((i = 0; i < folders; i++)); do cp -r "$work/model" "$work/hero$i"; done

"$kinestrip" model check "$work/hero0" >"$work/out" ||
  { echo "$bench: the model is refused: $(cat "$work/out")" >&2; exit 1; }
grep -q "share one size, 64 × 64" "$work/out" || { echo "$bench: unexpected description" >&2; exit 1; }
mkdir "$work/broken"
if "$kinestrip" model check "$work/broken" >/dev/null 2>&1; then
  echo "$bench: an empty folder passes the check" >&2
  exit 1
fi

start=$(date +%s%N)
for ((i = 0; i < folders; i++)); do "$kinestrip" model check "$work/hero$i" >/dev/null; done
end=$(date +%s%N)
awk -v ns=$((end - start)) -v n="$folders" 'BEGIN {
  ms = ns / 1e6 / n
  printf "model check: %d folders, %.3f ms a folder (goal 2 ms): %s\n", n, ms, ms <= 2 ? "met" : "NOT MET"
}'
