// Reader of PNG files, decoded by libspng into the same 24-bit frames as the
// bitmap reader gives; the pixels of the commonest kinds by our own reader
// of their image data (PngImageData.h), twice as fast.
//
// Every colour type and bit depth is read: palettes, transparency chunks,
// interlaced pictures; 16-bit channels keep their top 8 bits. Alpha is
// composited over black, the colour the system draws as transparent. The
// header is checked against our limits (bmp::kMaxDimension, bmp::kMaxFrameBytes)
// before any pixel memory is asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bmp/BitmapFile.h"
#include "decoding/Problem.h"
#include "file/PosixFile.h"

namespace image {

// The first 8 bytes of every PNG file.
inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The signature and the whole header chunk (its 13 bytes and checksum): all
// a file's start must hold to tell the picture's size.
inline constexpr std::size_t kPngHeaderBytes = 33;

// Whether the bytes start with the PNG signature.
bool IsPng(std::span<const std::uint8_t> fileStart);

// The header chunk of a PNG file, checked.
struct PngHeader {
    std::int32_t width = 0;   // > 0, at most bmp::kMaxDimension
    std::int32_t height = 0;  // > 0, at most bmp::kMaxDimension
    std::uint8_t bitDepth = 0;
    std::uint8_t colourType = 0;
    bool interlaced = false;

    // Samples a pixel holds: 1 grey or palette index, 2 grey and alpha, 3 RGB, 4 RGBA.
    int Channels() const;
    // Each row as the image data holds it: a filter byte and the packed samples.
    std::uint64_t StreamRowBytes() const;
    // Every row so, the image data inflated.
    std::uint64_t InflatedBytes() const { return std::uint64_t(height) * StreamRowBytes(); }
};

// Reads and checks the header of a PNG file from its first bytes. Returns
// nullopt and fills problem when the file is refused (NotABitmap without the
// signature, CutShort before the header ends, Damaged for a header that breaks
// the format, Unsupported beyond our limits).
std::optional<PngHeader> ReadPngHeader(std::span<const std::uint8_t> file, decoding::Problem& problem);

// Which code reads a file's pixels. Ours (see PngImageData.h) takes the
// commonest kinds, at twice libspng's speed, and gives up on anything it
// does not read exactly as libspng does; libspng reads every other file.
// Tests and the fuzzer ask for libspng alone to compare the two.
enum class PngRows { Fastest, Libspng };

// A decoded PNG: FrameRowBytes(width) bytes per row, each pixel red, green,
// blue, fill bytes 0, the bottom row first as in an upright bitmap, so its
// frames match those of bitmaps of the same size.
struct PngPicture {
    PngHeader header;
    std::vector<std::uint8_t> frame;
};

// Decodes a PNG file held whole in memory. A stream that is cut short, fails
// its checksums or breaks the format is refused with the reason; nothing is
// thrown but std::bad_alloc, when the machine lacks the memory for a frame
// within the limits. The frame is decoded into storage's memory where it is
// large enough, so a caller decoding many files can use one buffer again.
std::optional<PngPicture> DecodePng(std::span<const std::uint8_t> file, decoding::Problem& problem,
                                    std::vector<std::uint8_t> storage = {}, PngRows rows = PngRows::Fastest);

// Decodes a PNG file of size bytes from an open descriptor as DecodePng
// does. A file of a kind our reader takes, no larger than its rows can
// fill, is read whole in one call; any other front to back in small pieces, so a file padded far beyond its
// picture is never held whole. A read that fails is refused as CannotOpen.
std::optional<PngPicture> DecodePngFile(const file::PosixFile& file, std::uint64_t size, decoding::Problem& problem,
                                        std::vector<std::uint8_t> storage = {}, PngRows rows = PngRows::Fastest);

// The memory the reader holds beside the frame while it decodes a file of
// this header and size, at most: the ancillary chunks it keeps, its rows,
// its read buffer (or the file whole) and inflate state. Between files a
// thread keeps up to ReusedBuffer::kKeptBytes of it for each of three
// buffers, to use again.
std::uint64_t PngReaderBytes(const PngHeader& header, std::uint64_t fileSize);

}  // namespace image
