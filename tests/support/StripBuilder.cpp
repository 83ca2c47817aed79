/*
 * Builds strip records in memory and reads PNG files back as plain pixels. The StripRecord that
 * takes a picture lays out a header and its rows; the one-colour form, WriteStrip and BuildStrip
 * all go through it, and the last two set records end to end with nothing between them. On the
 * reading side, ReadPngPixels decodes through DecodePngFile and separates colour from alpha.
 */
#include "support/StripBuilder.h"

#include <spng.h>

#include <algorithm>
#include <memory>

#include "bmp/BitmapFile.h"
#include "kinestrip/FrameHeader.h"
#include "support/TempDir.h"

using kinestrip::EncodeFrameHeader;
using kinestrip::FrameHeader;
using kinestrip::MakeFrameHeader;

StripBytes StripRecord(std::int32_t width, std::int32_t height, const FramePicture& picture) {
    const FrameHeader header = MakeFrameHeader(width, height);
    const auto encoded = EncodeFrameHeader(header);
    // The zeros remain as the padding at the end of each row, which the loops below never write.
    StripBytes record(encoded.size() + header.imageSize, 0);
    std::copy(encoded.begin(), encoded.end(), record.begin());
    const std::size_t stride = bmp::FrameRowBytes(width);
    const std::int32_t rows = height < 0 ? -height : height;
    for (std::int32_t y = 0; y < rows; ++y) {
        // The picture counts rows from the top, the record from its first stored row. With height
        // 4, y = 0 goes to stored row 3; with height -4 it goes to row 0.
        const std::int32_t stored = height < 0 ? y : rows - 1 - y;
        std::uint8_t* row = record.data() + encoded.size() + std::size_t(stored) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            const COLORREF colour = picture(x, y);
            // Red comes first here, unlike the blue, green, red order of a bitmap file.
            row[3 * x] = GetRValue(colour);
            row[3 * x + 1] = GetGValue(colour);
            row[3 * x + 2] = GetBValue(colour);
        }
    }
    return record;
}

StripBytes StripRecord(std::int32_t width, std::int32_t height, COLORREF colour) {
    return StripRecord(width, height, [colour](int, int) { return colour; });
}

void WriteStrip(const std::string& path, int count, std::int32_t width, std::int32_t height,
                const std::function<COLORREF(int frame)>& colours) {
    StripBytes all;
    for (int i = 0; i < count; ++i) {
        const StripBytes record = StripRecord(width, height, colours(i));
        all.insert(all.end(), record.begin(), record.end());
    }
    WriteFileBytes(path, all);
}

// Each value is cut to a byte, so colours repeat once a strip is large enough. Frame 1 at (2, 3)
// gives 14 + 3 = 17, 33 + 1 = 34 and 40 + 5 = 45.
std::array<std::uint8_t, 3> DistinctPixel(int frame, int x, int y) {
    return {std::uint8_t(7 * x + 3 * frame), std::uint8_t(11 * y + frame), std::uint8_t(40 * frame + x + y)};
}

StripBytes BuildStrip(std::int32_t width, std::int32_t height, int count, const StripPixel& pixel) {
    StripBytes strip;
    for (int frame = 0; frame < count; ++frame) {
        const StripBytes record = StripRecord(width, height, [&](int x, int y) {
            const auto rgb = pixel(frame, x, y);
            return RGB(rgb[0], rgb[1], rgb[2]);
        });
        strip.insert(strip.end(), record.begin(), record.end());
    }
    return strip;
}

std::optional<std::vector<std::uint8_t>> DecodePngFile(const std::string& path, bool withAlpha, std::uint32_t& width,
                                                       std::uint32_t& height, std::uint8_t* colourType,
                                                       std::uint8_t* bitDepth) {
    const std::vector<std::uint8_t> file = ReadFileBytes(path);
    // libspng reads from the file's bytes without copying them, so the vector is declared first
    // and outlives the context.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    std::size_t size = 0;
    const int format = withAlpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    if (!context || spng_set_png_buffer(context.get(), file.data(), file.size()) != 0 ||
        spng_get_ihdr(context.get(), &header) != 0 || spng_decoded_image_size(context.get(), format, &size) != 0)
        return std::nullopt;
    std::vector<std::uint8_t> pixels(size);
    // With alpha, as engines decode it: a transparent colour gives alpha 0.
    if (spng_decode_image(context.get(), pixels.data(), size, format, withAlpha ? SPNG_DECODE_TRNS : 0) != 0)
        return std::nullopt;
    // The results are written only after a full decode, so a failure leaves the caller's variables
    // as they were.
    width = header.width;
    height = header.height;
    if (colourType) *colourType = header.color_type;
    if (bitDepth) *bitDepth = header.bit_depth;
    return pixels;
}

std::optional<PngPixels> ReadPngPixels(const std::string& path, bool withAlpha) {
    PngPixels pixels;
    std::optional<std::vector<std::uint8_t>> decoded =
        DecodePngFile(path, withAlpha, pixels.width, pixels.height, &pixels.colourType, &pixels.bitDepth);
    if (!decoded) return std::nullopt;
    // Without alpha the decoder's output already has the layout of rgb and is moved over whole.
    if (!withAlpha) {
        pixels.rgb = std::move(*decoded);
        return pixels;
    }
    // Four bytes a pixel are split three to rgb and one to alpha: 8 decoded bytes become 6 and 2.
    for (std::size_t at = 0; at + 4 <= decoded->size(); at += 4) {
        const auto pixel = decoded->begin() + std::ptrdiff_t(at);
        pixels.rgb.insert(pixels.rgb.end(), pixel, pixel + 3);
        pixels.alpha.push_back(pixel[3]);
    }
    return pixels;
}
