/*
 * Builds a 24-bit bitmap in a single buffer: EncodeBitmap24 copies the frame in behind room for
 * the headers, then TurnIntoBitmap24 fills that room and exchanges red and blue in place.
 */
#include "bmp/BitmapWriter.h"

#include <algorithm>

#include "bmp/BitmapFile.h"

namespace bmp {
namespace {

// Low byte first, whatever the processor's own order: 24 becomes 18 00 in hex.
void Put16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
    out[at] = std::uint8_t(value);
    out[at + 1] = std::uint8_t(value >> 8);
}

void Put32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
    Put16(out, at, std::uint16_t(value));
    Put16(out, at + 2, std::uint16_t(value >> 16));
}

}  // namespace

std::vector<std::uint8_t> EncodeBitmap24(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> frame) {
    const std::uint64_t blockSize = FrameBytes(width, height);
    std::vector<std::uint8_t> file(kBitmap24HeaderBytes + blockSize);
    // A short frame is never read past: its missing rows stay black.
    std::copy_n(frame.begin(), std::min<std::uint64_t>(frame.size(), blockSize), file.begin() + kBitmap24HeaderBytes);
    TurnIntoBitmap24(width, height, file);
    return file;
}

// Bytes 6 to 9 and 46 to 53 are not written and keep what the room held, zero when EncodeBitmap24
// made it.
void TurnIntoBitmap24(std::int32_t width, std::int32_t height, std::span<std::uint8_t> file) {
    // Needs at least 54 bytes in file, or the subtraction wraps.
    const std::uint64_t blockSize = file.size() - kBitmap24HeaderBytes;
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, std::uint32_t(file.size()));
    Put32(file, 10, kBitmap24HeaderBytes);
    Put32(file, 14, 40);
    Put32(file, 18, std::uint32_t(width));
    // The cast keeps the sign's bits: -2 is stored as FE FF FF FF, still top row first.
    Put32(file, 22, std::uint32_t(height));
    Put16(file, 26, 1);   // planes
    Put16(file, 28, 24);  // bits per pixel
    Put32(file, 30, kRgb);
    Put32(file, 34, std::uint32_t(blockSize));
    Put32(file, 38, 3780);  // 96 dots per inch
    Put32(file, 42, 3780);
    SwapRedBlue24(file.subspan(kBitmap24HeaderBytes), width, FrameRowBytes(width));
}

}  // namespace bmp
