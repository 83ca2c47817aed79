// The seam between the animation writer and its formats: the writer reads
// and orders the frames, each encoder turns them into its file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/AnimationWriter.h"
#include "image/Quantizer.h"

namespace image {

// A source frame as the encoders take it, before scaling: rows from the top,
// 4 bytes a pixel (red, green, blue, alpha), the alpha 0 or 255.
struct RgbaFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

class AnimationEncoder {
public:
    virtual ~AnimationEncoder() = default;
    // Adds the `played`-th frame of the whole animation; false with the
    // reason in error when the encoder or the sink fails.
    virtual bool AddFrame(const RgbaFrame& frame, std::uint64_t played, std::string& error) = 0;
    // Ends the file after the last frame.
    virtual bool Finish(std::string& error) = 0;
};

// What every encoder is made with: the options (checked), the frames of one
// play and where the bytes go.
struct EncoderSetup {
    AnimationOptions options;
    std::uint32_t width = 0;  // of a source frame, before scaling
    std::uint32_t height = 0;
    std::uint64_t playedFrames = 0;
    ByteSink sink;
};

// Null with the reason in error when the encoder cannot start.
// A GIF's palette comes from a census of every source frame.
std::unique_ptr<AnimationEncoder> MakeGifEncoder(const EncoderSetup& setup, const ColourCensus& census,
                                                 std::string& error);
// A WebP's header is written over at the end.
std::unique_ptr<AnimationEncoder> MakeWebpEncoder(const EncoderSetup& setup, const ByteOverwrite& overwrite,
                                                  std::string& error);
std::unique_ptr<AnimationEncoder> MakeApngEncoder(const EncoderSetup& setup, std::string& error);

// Repeats each pixel of a width × height picture of `Pixel`-sized pixels
// scale × scale times.
template <std::size_t Pixel>
void Enlarge(std::span<const std::uint8_t> from, std::uint32_t width, std::uint32_t height, std::uint32_t scale,
             std::vector<std::uint8_t>& to) {
    const std::size_t rowBytes = std::size_t(width) * scale * Pixel;
    to.resize(rowBytes * height * scale);
    std::uint8_t* out = to.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = from.data() + std::size_t(y) * width * Pixel;
        std::uint8_t* first = out;
        for (std::uint32_t x = 0; x < width; ++x, in += Pixel)
            for (std::uint32_t copy = 0; copy < scale; ++copy, out += Pixel)
                for (std::size_t byte = 0; byte < Pixel; ++byte) out[byte] = in[byte];
        for (std::uint32_t copy = 1; copy < scale; ++copy, out += rowBytes) std::copy_n(first, rowBytes, out);
    }
}

}  // namespace image
