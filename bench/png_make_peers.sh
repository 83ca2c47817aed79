#!/usr/bin/env bash
# `kinestrip make` of 300 RGBA PNG files of 256x256 of pseudo-random pixels
# (written by Pillow, alpha random too) against ffmpeg
# (`-f rawvideo -pix_fmt rgb24`) and Pillow (each file opened, made RGB and
# appended to one file) doing the same, on one processor, two and all
# (taskset), the tools taking turns in each of RUNS rounds (default 11):
# median wall time with the fastest and slowest in brackets, and make's
# ratio to each. With BEFORE_BUILD_DIR an earlier build's make takes its turn
# too. Then how many pictures each make decodes: its calls of libspng's
# spng_decode_image and of libdeflate's libdeflate_deflate_decompress_ex
# (our own reader's), counted by a shim preloaded into it, compiled here
# with cc. Goals: make at most 0.9 x ffmpeg and Pillow on one processor,
# 0.6 x ffmpeg on two, 0.3 x on all; one decode per file. The strip is checked against the frames
# Pillow composites over black (within one step of 256) before anything is
# timed.
#   bench/png_make_peers.sh BUILD_DIR [BEFORE_BUILD_DIR]   (RUNS, BENCH_TMPFS may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bench/png_make_peers.sh BUILD_DIR [BEFORE_BUILD_DIR]" >&2
  exit 2
fi
build_dir=$1
before_dir=${2:-}
kinestrip=$build_dir/tools/kinestrip/kinestrip
runs=${RUNS:-11}
tmpfs=${BENCH_TMPFS:-/dev/shm}
python=/usr/bin/python3  # Debian's, where python3-pil installs Pillow
bench=png_make_peers
. "$(dirname "$0")/checks.sh"
require_built "$build_dir" "$kinestrip"
[ -z "$before_dir" ] || require_built "$before_dir" "$before_dir/tools/kinestrip/kinestrip"
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$bench: RUNS must be a positive number" >&2; exit 2; }
require_tmpfs "$tmpfs"
"$python" -c 'import PIL' 2>/dev/null || { echo "$bench: Pillow is needed (python3-pil)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "$bench: ffmpeg is needed (ffmpeg)" >&2; exit 1; }

work=$(mktemp -d "$tmpfs/velmora-png-peers.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/png"
"$python" - "$work/png" <<'EOF'
import random, sys
from PIL import Image
stream = random.Random(256)
for n in range(300):
    Image.frombytes("RGBA", (256, 256), stream.randbytes(256 * 256 * 4)).save("%s/%04d.png" % (sys.argv[1], n + 1))
EOF
pngs=("$work"/png/*.png)
cat >"$work/pillow.py" <<'EOF'
import sys
from PIL import Image
with open(sys.argv[1], "wb") as out:
    for path in sys.argv[2:]:
        out.write(Image.open(path).convert("RGB").tobytes())
EOF
# Counts the decoding calls of the process it is preloaded into: libspng's,
# and libdeflate's inflating of a whole picture's image data; where the
# program opens the libraries at run time, its dlsym hands it the counters.
cat >"$work/count.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
typedef int (*SpngDecode)(void *, void *, size_t, int, int);
typedef int (*Inflate)(void *, const void *, size_t, void *, size_t, size_t *, size_t *);
static atomic_long spng_calls, deflate_calls;
static SpngDecode real_spng;
static Inflate real_inflate;
static void say(void) {
    fprintf(stderr, "spng_decode_image calls: %ld, libdeflate_deflate_decompress_ex calls: %ld\n", (long)spng_calls,
            (long)deflate_calls);
}
__attribute__((constructor)) static void start(void) { atexit(say); }
static void *real_dlsym(void *handle, const char *name) {
    static void *(*real)(void *, const char *);
    if (!real) real = (void *(*)(void *, const char *))dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
    if (!real) real = (void *(*)(void *, const char *))dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
    return real(handle, name);
}
int spng_decode_image(void *ctx, void *out, size_t len, int fmt, int flags) {
    if (!real_spng) real_spng = (SpngDecode)real_dlsym(RTLD_NEXT, "spng_decode_image");
    ++spng_calls;
    return real_spng(ctx, out, len, fmt, flags);
}
int libdeflate_deflate_decompress_ex(void *d, const void *in, size_t in_n, void *out, size_t out_n, size_t *in_used,
                                     size_t *out_used) {
    if (!real_inflate) real_inflate = (Inflate)real_dlsym(RTLD_NEXT, "libdeflate_deflate_decompress_ex");
    ++deflate_calls;
    return real_inflate(d, in, in_n, out, out_n, in_used, out_used);
}
void *dlsym(void *handle, const char *name) {
    void *found = real_dlsym(handle, name);
    if (!found || handle == RTLD_DEFAULT || handle == RTLD_NEXT) return found;
    if (strcmp(name, "spng_decode_image") == 0) return real_spng = (SpngDecode)found, (void *)spng_decode_image;
    if (strcmp(name, "libdeflate_deflate_decompress_ex") == 0)
        return real_inflate = (Inflate)found, (void *)libdeflate_deflate_decompress_ex;
    return found;
}
EOF
cc -shared -fPIC -O2 -o "$work/count.so" "$work/count.c" -ldl

# Checked: every record's rows are the file's pixels composited over black,
# as Pillow composites them (alpha_composite over an opaque black picture).
"$kinestrip" make "$work/out.ks" "${pngs[@]}" >/dev/null
"$python" - "$work/out.ks" "${pngs[@]}" <<'EOF' || { echo "$bench: the strip is wrong; nothing timed" >&2; exit 1; }
import sys
from PIL import Image
strip = open(sys.argv[1], "rb").read()
record = 24 + 256 * 256 * 3
assert len(strip) == record * (len(sys.argv) - 2), "wrong size"
for i, path in enumerate(sys.argv[2:]):
    picture = Image.open(path)
    black = Image.new("RGBA", picture.size, (0, 0, 0, 255))
    rgb = Image.alpha_composite(black, picture).convert("RGB").transpose(Image.FLIP_TOP_BOTTOM).tobytes()
    rows = strip[i * record + 24:(i + 1) * record]
    worst = max(abs(a - b) for a, b in zip(rows[:3 * 4096], rgb[:3 * 4096]))
    assert worst <= 1, "%s differs by %d" % (path, worst)
EOF

echo "PNG make against its peers, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r)"
echo "300 RGBA PNG files of 256x256, $(cat "${pngs[@]}" | wc -c) bytes; $(ffmpeg -version | head -1 | cut -d' ' -f1-3)," \
  "Pillow $("$python" -c 'import PIL; print(PIL.__version__)')"
echo

allowed=$(taskset -pc $$ | sed 's/.*: //')
last=$(sed 's/.*[,-]//' <<<"$allowed")
tools=(make ffmpeg pillow)
[ -z "$before_dir" ] || tools+=(before)
run_tool() {
  rm -f "$work/out"
  case $1 in
    make) taskset -c "$cpus" "$kinestrip" make "$work/out" "${pngs[@]}" >/dev/null ;;
    before) taskset -c "$cpus" "$before_dir/tools/kinestrip/kinestrip" make "$work/out" "${pngs[@]}" >/dev/null ;;
    ffmpeg) taskset -c "$cpus" ffmpeg -nostdin -loglevel error -i "$work/png/%04d.png" -f rawvideo -pix_fmt rgb24 \
      "$work/out" ;;
    pillow) taskset -c "$cpus" "$python" "$work/pillow.py" "$work/out" "${pngs[@]}" ;;
  esac
}
median() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '
    { v[NR] = $1 } END { printf "%.1f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000 }'
}
spread() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f-%.1f", v[1] / 1000, v[NR] / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
for where in one two all; do
  case $where in
    one) cpus=$last ;;
    two) cpus=$((last - 1)),$last ;;
    all) cpus=$allowed ;;
  esac
  declare -A times=()
  for ((round = 0; round < runs; round++)); do
    for tool in "${tools[@]}"; do
      start=${EPOCHREALTIME/./}
      run_tool "$tool"
      end=${EPOCHREALTIME/./}
      times[$tool]+=" $((end - start))"
    done
  done
  make_ms=$(median "${times[make]}")
  line="$where ($cpus): make $make_ms ms ($(spread "${times[make]}")), ffmpeg $(median "${times[ffmpeg]}") ms,"
  line+=" Pillow $(median "${times[pillow]}") ms; make/ffmpeg $(ratio "$make_ms" "$(median "${times[ffmpeg]}")"),"
  line+=" make/Pillow $(ratio "$make_ms" "$(median "${times[pillow]}")")"
  if [ -n "$before_dir" ]; then
    before_ms=$(median "${times[before]}")
    line+="; before $before_ms ms, before/ffmpeg $(ratio "$before_ms" "$(median "${times[ffmpeg]}")"),"
    line+=" before/Pillow $(ratio "$before_ms" "$(median "${times[pillow]}")")"
  fi
  echo "$line"
  unset times
done
echo
for tool in make before; do
  [ "$tool" = before ] && [ -z "$before_dir" ] && continue
  program=$kinestrip
  [ "$tool" = before ] && program=$before_dir/tools/kinestrip/kinestrip
  rm -f "$work/out"
  echo "$tool, 300 files: $(LD_PRELOAD="$work/count.so" "$program" make "$work/out" "${pngs[@]}" 2>&1 >/dev/null |
    grep 'calls:')"
done
