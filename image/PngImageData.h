// The image data of the commonest PNG files read without libspng: 8-bit
// grey, grey with alpha, RGB and RGBA, not interlaced, as most tools write
// them. The run of image data chunks is gathered, each checksum checked,
// inflated whole by libdeflate into rows of a size known beforehand, and
// each row unfiltered and turned into a frame row.
//
// It reads only what it reads exactly as libspng does: whatever else it
// meets (damage of any kind, chunks between the image data and the end, a
// stream that holds more or fewer rows than the header says) makes it give
// up, and the caller reads the file again with libspng, which then gives
// the picture or names the damage. So both readers agree on every file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "image/PngFile.h"

namespace image {

// The colour a transparency chunk makes transparent in a grey or RGB
// picture, as libspng gives it: 8-bit samples.
struct ColourKey {
    std::uint8_t grey = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Whether pictures of this header are read here: 8-bit grey, grey with
// alpha, RGB or RGBA, not interlaced, whose inflated rows fit the memory a
// reader may take for them (32 MiB, a 2896² RGBA picture).
bool ReadsImageData(const PngHeader& header);

// The memory DecodeImageData holds beside the frame and the file, at most.
std::uint64_t ImageDataReaderBytes(const PngHeader& header, std::uint64_t fileSize);

// Decodes the pixels of a file held whole whose header and chunks up to its
// first image data chunk, which starts at firstChunk, libspng has read and
// checked; key is the transparency chunk's colour, if there is one. Writes
// every pixel of frame (FrameRowBytes rows, the bottom row first, sized by
// the caller) and returns true; or returns false, having written any part
// of it, when the file is not read here (see above).
bool DecodeImageData(std::span<const std::uint8_t> file, std::size_t firstChunk, const PngHeader& header,
                     const std::optional<ColourKey>& key, std::span<std::uint8_t> frame);

}  // namespace image
