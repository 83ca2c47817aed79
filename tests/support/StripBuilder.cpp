#include "support/StripBuilder.h"

#include <spng.h>

#include <memory>

#include "kinestrip/FrameHeader.h"
#include "support/TempDir.h"

std::array<std::uint8_t, 3> DistinctPixel(int frame, int x, int y) {
    return {std::uint8_t(7 * x + 3 * frame), std::uint8_t(11 * y + frame), std::uint8_t(40 * frame + x + y)};
}

std::vector<std::uint8_t> BuildStrip(int width, int height, int count, const StripPixel& pixel) {
    const FrameHeader header = MakeFrameHeader(width, height);
    const int rows = height < 0 ? -height : height;
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> strip;
    for (int frame = 0; frame < count; ++frame) {
        const auto bytes = EncodeFrameHeader(header);
        strip.insert(strip.end(), bytes.begin(), bytes.end());
        for (int stored = 0; stored < rows; ++stored) {
            const int y = height < 0 ? stored : rows - 1 - stored;
            std::vector<std::uint8_t> row(rowBytes, 0);
            for (int x = 0; x < width; ++x) {
                const auto rgb = pixel(frame, x, y);
                std::copy(rgb.begin(), rgb.end(), row.begin() + 3 * x);
            }
            strip.insert(strip.end(), row.begin(), row.end());
        }
    }
    return strip;
}

std::optional<PngPixels> ReadPngPixels(const std::string& path) {
    const std::vector<std::uint8_t> file = ReadFileBytes(path);
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    std::size_t size = 0;
    if (!context || spng_set_png_buffer(context.get(), file.data(), file.size()) != 0 ||
        spng_get_ihdr(context.get(), &header) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGB8, &size) != 0)
        return std::nullopt;
    PngPixels pixels;
    pixels.width = header.width;
    pixels.height = header.height;
    pixels.rgb.resize(size);
    if (spng_decode_image(context.get(), pixels.rgb.data(), size, SPNG_FMT_RGB8, 0) != 0) return std::nullopt;
    return pixels;
}
