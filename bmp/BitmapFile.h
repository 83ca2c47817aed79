// Reader of Windows bitmap (.bmp) files.
//
// One reader serves every part of the program that opens a bitmap: the
// kinestrip converter and the platform's image loader. Below it are only the
// file rules (file/) and the readers' error type (decoding/), so neither of
// its users drags the other in.
//
// Every field of the headers is checked against what the file really holds
// before anything is allocated, and nothing is read outside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bmp/Frame.h"
#include "decoding/Problem.h"
#include "file/PosixFile.h"

namespace bmp {

// The largest picture accepted, in either direction and in pixels. A damaged
// header cannot make us allocate more than this allows.
inline constexpr std::int32_t kMaxDimension = 32768;
// The largest decoded 24-bit block, in bytes (what a kinestrip record's
// 32-bit size field and a reader's memory can hold comfortably).
inline constexpr std::uint64_t kMaxFrameBytes = std::uint64_t{1} << 30;

// How many bytes from the start of the file ParseHeaders needs at most:
// file header, the largest info header, bit-field masks and a 256-entry palette.
inline constexpr std::size_t kHeaderWindow = 14 + 124 + 12 + 256 * 4;

// Compression values of the info header.
inline constexpr std::uint32_t kRgb = 0;
inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;
inline constexpr std::uint32_t kBitFields = 3;
inline constexpr std::uint32_t kAlphaBitFields = 6;

struct Rgb {
    std::uint8_t red, green, blue;
};

// What the headers of a bitmap file say, after checking them against the
// file's size. Fields keep the file's meaning.
struct Layout {
    std::int32_t width = 0;      // > 0
    std::int32_t height = 0;     // as stored, never 0: negative means top row first
    std::uint16_t bitCount = 0;  // 1, 2, 4, 8, 16, 24 or 32
    std::uint32_t compression = kRgb;
    std::uint32_t infoHeaderSize = 0;   // 12 (OS/2 core), 16 or 64 (OS/2 2.x), 40, 52, 56, 108 or 124
    std::uint32_t pixelOffset = 0;      // bfOffBits: where the pixel array starts
    std::uint32_t statedBlockSize = 0;  // biSizeImage as stored (may be 0)
    // Bytes of pixel data at pixelOffset that decoding reads: the rows for
    // uncompressed kinds, the RLE stream for compressed ones. Always within the file.
    std::uint64_t blockSize = 0;
    std::uint64_t sourceRowBytes = 0;                        // row length in the file, 4-byte aligned (0 for RLE)
    std::vector<Rgb> palette;                                // for 1, 2, 4 and 8 bits; at most 2^bitCount entries
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;  // for 16 and 32 bits

    std::int32_t rows() const { return std::int32_t(RowsOf(height)); }
    bool topDown() const { return height < 0; }
    // Uncompressed 24 bits per pixel: its rows are a kinestrip pixel block
    // once the first and third byte of every pixel are exchanged.
    bool isPlain24() const { return bitCount == 24 && compression == kRgb; }
};

// Reads the headers. fileStart holds the first min(fileSize, kHeaderWindow)
// bytes of the file (fewer means the file is that short); fileSize is the
// whole file's length. Returns nullopt and fills problem when the file is refused.
// bfSize is not trusted: fileSize is. The palette lies between the headers
// and the pixels: a stated biClrUsed that does not fit there is refused, an
// implied one (2^bitCount) shrinks to what fits, and entries beyond
// 2^bitCount are dropped. A picture larger than 16M pixels is refused when
// its RLE stream is too short to paint it with runs.
std::optional<Layout> ParseHeaders(std::span<const std::uint8_t> fileStart, std::uint64_t fileSize,
                                   decoding::Problem& problem);

// Decodes the pixel block (the layout.blockSize bytes at layout.pixelOffset)
// of any kind into a 24-bit frame of the layout's width and height, its rows
// in the file's order (bottom row first unless the layout is top-down). Palette indices beyond the palette
// and pixels that an RLE stream leaves undefined are black. A bit-field
// channel of n bits is widened to 8 by repeating its bits (abcde gives
// abcdeabc), one wider than 8 keeps its top 8. Returns nullopt and fills
// problem for an RLE stream that breaks off inside a command or paints outside
// the picture, or for a block shorter than the layout says.
std::optional<Frame> DecodeFrame(const Layout& layout, std::span<const std::uint8_t> block, decoding::Problem& problem);

// A whole file, decoded: its frame as DecodeFrame gives it, and the headers
// it was decoded by.
struct Bitmap : Frame {
    Layout layout;
};

// Opens, checks and decodes a file; the file is closed on every path. When
// the memory for the frame cannot be had, the file is refused (OutOfMemory,
// "not enough memory"); nothing is thrown.
std::optional<Bitmap> ReadBitmapFile(const std::string& path, decoding::Problem& problem);
// The same from a file already open; path names it in the reasons. Throws
// std::bad_alloc when the memory for the frame cannot be had.
std::optional<Bitmap> ReadBitmapFrom(const file::PosixFile& file, const std::string& path, decoding::Problem& problem);

// Turns blue, green, red pixels into red, green, blue (and back) in place:
// exchanges the first and third byte of every 3-byte pixel of `rows`, where a
// row starts every rowBytes bytes and holds `width` pixels. Fill bytes, and a
// last pixel that does not lie wholly inside `rows`, are left as they are, so
// a block that ends inside a row is handled too.
void SwapRedBlue24(std::span<std::uint8_t> rows, std::int32_t width, std::uint64_t rowBytes);

// The instruction sets the exchange is written for; SwapRedBlue24 takes the
// widest the processor has. Each must give the same bytes, so tests run
// every one the processor running them can.
enum class SwapKernel { Portable, Ssse3, Avx2, Avx512Vbmi };
std::vector<SwapKernel> SwapKernelsHere();
void SwapRedBlue24With(SwapKernel kernel, std::span<std::uint8_t> rows, std::int32_t width, std::uint64_t rowBytes);

}  // namespace bmp
