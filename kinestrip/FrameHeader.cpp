/*
 * Turns frame headers into their 24 bytes in the file and back, builds the header of a new 24-bit
 * frame, and judges headers that were read. Encoding and decoding share a pair of byte-order
 * helpers and must list the fields in the same order. The size checks build on one another: a
 * loadable frame is a showable one whose block size also matches.
 */
#include "kinestrip/FrameHeader.h"

#include "bmp/BitmapFile.h"

namespace kinestrip {

namespace {

void PutLittleEndian(std::uint8_t* out, std::uint32_t value) {
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
    out[2] = std::uint8_t(value >> 16);
    out[3] = std::uint8_t(value >> 24);
}

// Each byte is widened to unsigned before its shift: left as an int, a high byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t GetLittleEndian(const std::uint8_t* in) {
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

}  // namespace

std::array<std::uint8_t, kFrameHeaderBytes> EncodeFrameHeader(const FrameHeader& header) {
    std::array<std::uint8_t, kFrameHeaderBytes> bytes{};
    // A negative height passes through as its bit pattern: -2 is stored as FE FF FF FF, and the
    // cast in DecodeFrameHeader makes it -2 again.
    const std::uint32_t fields[] = {std::uint32_t(header.width),
                                    std::uint32_t(header.height),
                                    header.reserved1,
                                    header.bitCount,
                                    header.reserved2,
                                    header.imageSize};
    for (std::size_t i = 0; i < 6; ++i) PutLittleEndian(bytes.data() + 4 * i, fields[i]);
    return bytes;
}

FrameHeader DecodeFrameHeader(std::span<const std::uint8_t, kFrameHeaderBytes> bytes) {
    FrameHeader header;
    header.width = std::int32_t(GetLittleEndian(&bytes[0]));
    header.height = std::int32_t(GetLittleEndian(&bytes[4]));
    header.reserved1 = GetLittleEndian(&bytes[8]);
    header.bitCount = GetLittleEndian(&bytes[12]);
    header.reserved2 = GetLittleEndian(&bytes[16]);
    header.imageSize = GetLittleEndian(&bytes[20]);
    return header;
}

FrameHeader MakeFrameHeader(std::int32_t width, std::int32_t height) {
    FrameHeader header;
    header.width = width;
    header.height = height;
    header.reserved1 = 1;
    header.bitCount = 24;
    header.reserved2 = 1;
    // The field has 32 bits, so the caller must pass a size whose pixel bytes fit in them.
    header.imageSize = std::uint32_t(bmp::FrameBytes(width, height));
    return header;
}

std::uint64_t FrameRows(const FrameHeader& header) { return bmp::RowsOf(header.height); }

bool SameFrameSize(const FrameHeader& a, const FrameHeader& b) { return a.width == b.width && a.height == b.height; }

bool HasShowableSize(const FrameHeader& header) {
    const std::uint64_t rows = FrameRows(header);
    return header.width > 0 && header.width <= bmp::kMaxDimension && rows > 0 &&
           rows <= std::uint64_t(bmp::kMaxDimension);
}

bool IsLoadableFrame(const FrameHeader& header) {
    // The size is tested first, so FrameBytes is asked only about dimensions within bounds. A 3 by
    // 2 frame has rows of 9 bytes padded to 12, so its imageSize must be 24.
    return HasShowableSize(header) && header.imageSize == bmp::FrameBytes(header.width, header.height);
}

}  // namespace kinestrip
