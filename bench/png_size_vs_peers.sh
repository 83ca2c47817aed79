#!/usr/bin/env bash
# How small kinestrip's PNG output is against other encoders of the same
# pixels, and what its encoding costs against an earlier build:
#   - sizes: `extract --png` of 300 flat frames of 256x256 (sprites: a few
#     shapes of 12 colours on black, drawn by Pillow), and of 300 of
#     ffmpeg's testsrc2 (gradients, edges, text: about 2000 colours a frame),
#     against Pillow's
#     `Image.save` (truecolour, its defaults), ImageMagick's `convert`
#     (which picks a palette by itself) and ffmpeg of the same bitmaps;
#     `sheet` of the first 64 of them against Pillow and ImageMagick writing
#     the same sheet from a bitmap of it. Goals: extract at most 1.0 x
#     Pillow's bytes, the sheet at most 1.2 x ImageMagick's.
#   - times, with BEFORE_BUILD_DIR given: `extract --png` of both sets and
#     of 300 pseudo-random frames (velmora_gen_bitmaps), and the sheet,
#     by this build and the earlier one taking turns, median wall time of
#     RUNS rounds (default 11) with the fastest and slowest in brackets.
# Every PNG is decoded by libspng (velmora_check_frames) against its bitmap
# before anything is measured. Pillow (python3-pil), ImageMagick and ffmpeg
# are needed here only, never by the build or the tests.
#   bench/png_size_vs_peers.sh BUILD_DIR [BEFORE_BUILD_DIR]   (RUNS, BENCH_TMPFS may be set)
set -euo pipefail
export LC_ALL=C

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bench/png_size_vs_peers.sh BUILD_DIR [BEFORE_BUILD_DIR]" >&2
  exit 2
fi
build_dir=$1
before_dir=${2:-}
kinestrip=$build_dir/tools/kinestrip/kinestrip
generate=$build_dir/bench/velmora_gen_bitmaps
check=$build_dir/bench/velmora_check_frames
runs=${RUNS:-11}
tmpfs=${BENCH_TMPFS:-/dev/shm}
python=/usr/bin/python3     # Debian's, where python3-pil installs Pillow
magick=/usr/bin/convert     # Debian's ImageMagick
bench=png_size_vs_peers
. "$(dirname "$0")/checks.sh"
require_built "$build_dir" "$kinestrip" "$generate" "$check"
[ -z "$before_dir" ] || require_built "$before_dir" "$before_dir/tools/kinestrip/kinestrip"
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$bench: RUNS must be a positive number" >&2; exit 2; }
require_tmpfs "$tmpfs"
"$python" -c 'import PIL' 2>/dev/null || { echo "$bench: Pillow is needed (python3-pil)" >&2; exit 1; }
[ -x "$magick" ] || { echo "$bench: ImageMagick is needed (imagemagick)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "$bench: ffmpeg is needed (ffmpeg)" >&2; exit 1; }

work=$(mktemp -d "$tmpfs/velmora-png-size.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "PNG output against its peers, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r)"
echo "tools:   Pillow $("$python" -c 'import PIL; print(PIL.__version__)'), $("$magick" -version | head -1 |
  cut -d' ' -f2-3), $(ffmpeg -version | head -1 | cut -d' ' -f1-3)"
echo

bytes_of() { cat "$@" | wc -c; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Sprites: an ellipse, a box and a bar of a 12-colour palette, moving from
# frame to frame, on black.
mkdir "$work/flat" "$work/noise" "$work/drawn"
"$python" - "$work/flat" <<'EOF'
import sys
from PIL import Image, ImageDraw
colours = [(200, 40, 40), (40, 160, 60), (50, 80, 200), (230, 200, 60), (250, 250, 250), (120, 60, 20),
           (90, 90, 90), (255, 128, 0), (128, 0, 128), (0, 200, 200), (170, 120, 90), (20, 20, 60)]
for n in range(300):
    im = Image.new("RGB", (256, 256), (0, 0, 0))
    d = ImageDraw.Draw(im)
    x, y = 40 + (n * 3) % 120, 60 + (n * 7) % 80
    d.ellipse((x, y, x + 90, y + 120), fill=colours[n % 12], outline=colours[(n + 4) % 12], width=4)
    d.rectangle((x + 20, y + 30, x + 60, y + 70), fill=colours[(n + 1) % 12])
    d.rectangle((10, 230 - n % 40, 246, 240 - n % 40), fill=colours[(n + 7) % 12])
    d.line((x, y + 130, x + 90, y + 130 + n % 20), fill=colours[(n + 9) % 12], width=3)
    im.save("%s/%04d.bmp" % (sys.argv[1], n + 1))
EOF
"$generate" "$work/noise" 300 256 256
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=256x256:rate=30" -frames:v 300 -pix_fmt bgr24 \
  "$work/drawn/%04d.bmp"
drawn=("$work/drawn"/*.bmp)
flat=("$work/flat"/*.bmp)
noise=("$work/noise"/*.bmp)
"$kinestrip" make "$work/flat.ks" "${flat[@]}" >/dev/null
"$kinestrip" make "$work/sheet.ks" "${flat[@]:0:64}" >/dev/null
"$kinestrip" make "$work/noise.ks" "${noise[@]}" >/dev/null
"$kinestrip" make "$work/drawn.ks" "${drawn[@]}" >/dev/null

# Sizes, each output decoded against its bitmaps first.
for set in flat drawn; do
  declare -n bitmaps=$set
  rm -rf "$work/ks" "$work/pil" "$work/im" "$work/ff" && mkdir "$work/pil" "$work/im" "$work/ff"
  "$kinestrip" extract --png "$work/$set.ks" "$work/ks" >/dev/null
  "$check" png "$work/ks/frame%04d.png" 0 "${bitmaps[@]}" || { echo "$bench: extract --png is wrong" >&2; exit 1; }
  "$python" - "$work/$set" "$work/pil" <<'EOF'
import glob, os, sys
from PIL import Image
for path in sorted(glob.glob(sys.argv[1] + "/*.bmp")):
    Image.open(path).save(os.path.join(sys.argv[2], os.path.basename(path)[:-4] + ".png"))
EOF
  for bmp in "${bitmaps[@]}"; do "$magick" "$bmp" "$work/im/$(basename "$bmp" .bmp).png"; done
  ffmpeg -nostdin -loglevel error -f image2 -i "$work/$set/%04d.bmp" "$work/ff/%04d.png"
  "$check" png "$work/pil/%04d.png" 1 "${bitmaps[@]}" && "$check" png "$work/im/%04d.png" 1 "${bitmaps[@]}" &&
    "$check" png "$work/ff/%04d.png" 1 "${bitmaps[@]}" || { echo "$bench: a peer's PNG files are wrong" >&2; exit 1; }
  ks=$(bytes_of "$work"/ks/*.png) pil=$(bytes_of "$work"/pil/*.png)
  im=$(bytes_of "$work"/im/*.png) ff=$(bytes_of "$work"/ff/*.png)
  echo "300 $set frames of 256x256 as PNG files, bytes:"
  echo "  kinestrip extract --png $ks, Pillow $pil, ImageMagick $im, ffmpeg $ff"
  echo "  extract / Pillow $(ratio "$ks" "$pil")$([ $set = flat ] && echo " (goal 1.00 or less)")," \
    "/ ImageMagick $(ratio "$ks" "$im"), / ffmpeg $(ratio "$ks" "$ff")"
  unset -n bitmaps
done

"$kinestrip" sheet "$work/sheet.ks" "$work/sheet.png" >/dev/null
"$python" - "$work/sheet.png" "$work/sheet.bmp" "$work/sheet-pil.png" <<'EOF'
import sys
from PIL import Image
sheet = Image.open(sys.argv[1]).convert("RGB")
sheet.save(sys.argv[2])
sheet.save(sys.argv[3])
EOF
"$magick" "$work/sheet.bmp" "$work/sheet-im.png"
"$python" - "$work/sheet.bmp" "$work/sheet-pil.png" "$work/sheet-im.png" "${flat[@]:0:64}" <<'EOF' ||
import sys
from PIL import Image
sheet = Image.open(sys.argv[1]).convert("RGB")
for other in sys.argv[2:4]:
    if Image.open(other).convert("RGB").tobytes() != sheet.tobytes():
        sys.exit(other + " differs from the sheet")
for i, frame in enumerate(sys.argv[4:]):
    cell = sheet.crop((i % 8 * 256, i // 8 * 256, i % 8 * 256 + 256, i // 8 * 256 + 256))
    if cell.tobytes() != Image.open(frame).convert("RGB").tobytes():
        sys.exit("frame %d of the sheet is wrong" % i)
EOF
  { echo "$bench: the sheets are wrong" >&2; exit 1; }
ks=$(bytes_of "$work/sheet.png") pil=$(bytes_of "$work/sheet-pil.png") im=$(bytes_of "$work/sheet-im.png")
echo "sheet of 64 flat frames (2048x2048), bytes:"
echo "  kinestrip sheet $ks, Pillow $pil, ImageMagick $im"
echo "  sheet / ImageMagick $(ratio "$ks" "$im") (goal 1.20 or less), / Pillow $(ratio "$ks" "$pil")"

[ -n "$before_dir" ] || exit 0
rm -rf "$work/ks"
"$kinestrip" extract --png "$work/noise.ks" "$work/ks" >/dev/null
"$check" png "$work/ks/frame%04d.png" 0 "${noise[@]}" || { echo "$bench: extract --png is wrong" >&2; exit 1; }
echo
echo "times, this build ($build_dir) against $before_dir, in turns, $runs rounds:"
median_ms() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '
    { v[NR] = $1 }
    END { printf "%.1f ms (%.1f-%.1f)", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000, v[1] / 1000, v[NR] / 1000 }'
}
declare -A times=()
for ((round = 0; round < runs; round++)); do
  for which in after before; do
    program=$kinestrip
    [ "$which" = after ] || program=$before_dir/tools/kinestrip/kinestrip
    for work_item in flat drawn noise sheet; do
      rm -rf "$work/out" "$work/out.png"
      start=${EPOCHREALTIME/./}
      if [ "$work_item" = sheet ]; then
        "$program" sheet "$work/sheet.ks" "$work/out.png" >/dev/null
      else
        "$program" extract --png "$work/$work_item.ks" "$work/out" >/dev/null
      fi
      end=${EPOCHREALTIME/./}
      times[$which-$work_item]+=" $((end - start))"
    done
  done
done
for work_item in flat drawn noise sheet; do
  label=$([ "$work_item" = sheet ] && echo "sheet of 64 flat frames" || echo "extract --png, 300 $work_item")
  printf '  %-30s %s, before %s\n' "$label:" "$(median_ms "${times[after-$work_item]}")" \
    "$(median_ms "${times[before-$work_item]}")"
done
