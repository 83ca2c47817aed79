// The one shape of decoded pixels, and the rules of its rows: a 24-bit frame
// as a kinestrip record and an uncompressed bitmap hold it. Every reader,
// writer and view of a frame finds its rows here.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <vector>

namespace bmp {

// Row length of a 24-bit frame: 3 × width rounded up to a multiple of 4.
constexpr std::uint64_t FrameRowBytes(std::int32_t width) {
    return (std::uint64_t(width > 0 ? width : 0) * 3 + 3) / 4 * 4;
}

// The rows of a frame of this height, whichever comes first; every height
// has a count, the most negative one too.
constexpr std::uint64_t RowsOf(std::int32_t height) {
    return height < 0 ? 0 - std::uint64_t(std::int64_t(height)) : std::uint64_t(height);
}

// The bytes of a whole 24-bit frame of this size: its rows, fill bytes and all.
constexpr std::uint64_t FrameBytes(std::int32_t width, std::int32_t height) {
    return FrameRowBytes(width) * RowsOf(height);
}

// Where row fromTop (0 is the top row) of a frame of this height is stored:
// the bottom row comes first unless the height is negative.
constexpr std::uint64_t StoredRow(std::int32_t height, std::uint64_t fromTop) {
    return height < 0 ? fromTop : std::uint64_t(height) - 1 - fromTop;
}

// A 24-bit frame: FrameRowBytes(width) bytes a row, each pixel red, green,
// blue, fill bytes 0, the bottom row first unless the height is negative.
// Frame owns its pixels, FrameView looks at someone else's and
// WritableFrameView fills them in.
template <typename Pixels>
struct FrameOf {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Pixels frame{};

    // The rows as a count a picture's coordinates can take (every height a
    // reader gives is far inside it).
    std::int32_t rows() const { return std::int32_t(RowsOf(height)); }
    bool topDown() const { return height < 0; }
    std::uint64_t rowBytes() const { return FrameRowBytes(width); }
    std::uint64_t bytes() const { return FrameBytes(width, height); }
    // Whether the pixels hold every row of a frame of some size (the rows of
    // the most negative height cannot be counted in an int).
    bool whole() const { return width > 0 && height != 0 && height != INT32_MIN && frame.size() >= bytes(); }
    // Row fromTop (0 is the top row): where it is stored, and its bytes,
    // writable wherever the pixels are.
    std::uint64_t storedRow(std::uint64_t fromTop) const { return StoredRow(height, fromTop); }
    auto* rowFromTop(std::uint64_t fromTop) { return frame.data() + storedRow(fromTop) * rowBytes(); }
    auto* rowFromTop(std::uint64_t fromTop) const { return frame.data() + storedRow(fromTop) * rowBytes(); }
    // The pixels of row fromTop without its fill bytes: width × 3 bytes.
    std::span<const std::uint8_t> pixelsFromTop(std::uint64_t fromTop) const {
        return {rowFromTop(fromTop), std::size_t(width) * 3};
    }
};
using Frame = FrameOf<std::vector<std::uint8_t>>;
using FrameView = FrameOf<std::span<const std::uint8_t>>;
using WritableFrameView = FrameOf<std::span<std::uint8_t>>;

// What a frame's pixels look like from outside: its view.
inline FrameView ViewOf(const Frame& frame) { return {frame.width, frame.height, frame.frame}; }

}  // namespace bmp
