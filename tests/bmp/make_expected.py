#!/usr/bin/python3
"""Writes the pixels the BMP Suite's files must decode to, as other decoders see them,
and bitmaps as a common tool writes them, with their pixels.

Run with Debian's Python (python3-pil) and ImageMagick 6 installed:

    /usr/bin/python3 tests/bmp/make_expected.py [BMPSUITE_DIR]

ImageMagick's palette bitmaps are RLE8-compressed, with each row's padding
encoded as a run past its last pixel (on its own or as part of the row's last
run). Pictures of widths that need 3, 2 and 1 padding pixels are drawn here and
written by ImageMagick into tests/test-inputs/bmp/imagemagick-rle8-*.bmp.

Each file becomes tests/test-inputs/bmp/expected/<name>.ppm: a binary PPM (P6),
red, green, blue per pixel, TOP ROW FIRST, rows not padded. The test compares
the reader's frame (rows in the file's order) with it row by row.

ImageMagick is the oracle: it decodes every good file of the suite. Pillow is
asked too and must agree, except where it is known to be wrong:
  - 16-bit pixels: Pillow widens a 5-bit channel by shifting (31 gives 248);
    ImageMagick repeats the bits (31 gives 255), as the reader does.
  - pal4rle.bmp: Pillow's RLE4 decoder gets the picture wrong; ImageMagick's
    result equals the uncompressed pal4.bmp.
Two damaged files whose damage is harmless are taken another way:
  - badfilesize.bmp: ImageMagick refuses it because bfSize is wrong, a field
    the reader ignores; Pillow decodes it.
  - pal8badindex.bmp: both decoders invent colours for indices beyond the
    palette, which the reader shows black: its pixels are Pillow's indices
    through the file's palette, black beyond it.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
INPUTS = os.path.join(HERE, "..", "test-inputs", "bmp")
OUT = os.path.join(INPUTS, "expected")
CONVERT = "/usr/bin/convert-im6.q16"
HARMLESS_BAD = ["badbitssize.bmp", "baddens1.bmp", "baddens2.bmp", "badfilesize.bmp", "pal8badindex.bmp",
                "rgb16-880.bmp"]
PILLOW_WRONG = {"pal4rle.bmp", "rgb16.bmp", "rgb16-565.bmp", "rgb16-565pal.bmp", "rgb16bfdef.bmp"}


def imagemagick(path):
    ppm = subprocess.run([CONVERT, path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    magic, width, height, maximum, pixels = ppm.split(maxsplit=4)
    assert magic == b"P6" and maximum == b"255"
    return (int(width), int(height)), pixels


def pillow(path):
    with Image.open(path) as image:
        return image.size, image.convert("RGB").tobytes()


def pillow_black_beyond_palette(path):
    with Image.open(path) as image:
        palette = image.getpalette()
        colours = len(palette) // 3
        pixels = bytearray()
        for index in image.getdata():
            pixels += bytes(palette[3 * index:3 * index + 3]) if index < colours else b"\0\0\0"
        return image.size, bytes(pixels)


def expected(path, name):
    if name == "badfilesize.bmp":
        return pillow(path)
    if name == "pal8badindex.bmp":
        return pillow_black_beyond_palette(path)
    oracle = imagemagick(path)
    try:
        second = pillow(path)
    except OSError as error:
        print(f"  Pillow cannot decode {name}: {error}")
    else:
        if second != oracle and name not in PILLOW_WRONG:
            sys.exit(f"{name}: Pillow and ImageMagick disagree")
    return oracle


def drawing(width, height):
    """Bands of 40 colours, so that rows hold runs, and black at the right
    edge of every other row, so that some rows end in the colour of the padding."""
    image = Image.new("RGB", (width, height))
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            if x >= width - 2 and y % 2 == 0:
                pixels[x, y] = (0, 0, 0)
            else:
                k = (x // 3 + 5 * y) % 40
                pixels[x, y] = (40 + 5 * k, 250 - 6 * k, (37 * k) % 256)
    return image


def write_imagemagick_bitmaps():
    """Returns the paths written."""
    paths = []
    with tempfile.TemporaryDirectory() as scratch:
        for width, height in [(13, 5), (30, 9), (61, 17)]:
            png = os.path.join(scratch, "in.png")
            drawing(width, height).save(png)
            path = os.path.join(INPUTS, f"imagemagick-rle8-{width}x{height}.bmp")
            subprocess.run([CONVERT, png, "-type", "Palette", "-colors", "200", "BMP3:" + path], check=True)
            paths.append(path)
    return paths


def write_expected(path, name):
    (width, height), pixels = expected(path, name)
    if len(pixels) != width * height * 3:
        sys.exit(f"{name}: {len(pixels)} bytes for {width} x {height} pixels")
    with open(os.path.join(OUT, os.path.splitext(name)[0] + ".ppm"), "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)
    print(f"{name}: {width} x {height}")


def main():
    suite = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "..", "shared", "corpus", "bmpsuite")
    os.makedirs(OUT, exist_ok=True)
    files = [("g", name) for name in sorted(os.listdir(os.path.join(suite, "g")))]
    files += [("b", name) for name in HARMLESS_BAD]
    for folder, name in files:
        write_expected(os.path.join(suite, folder, name), name)
    for path in write_imagemagick_bitmaps():
        write_expected(path, os.path.basename(path))


if __name__ == "__main__":
    main()
