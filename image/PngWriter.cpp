#include "image/PngWriter.h"

#include <spng.h>
#include <zlib.h>

#include <memory>
#include <new>

#include "bmp/BitmapFile.h"
#include "decoding/SizeText.h"

namespace image {

namespace {

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// Where the encoder's output goes. An exception may not pass through the C
// library, so a lack of memory is noted and the encoder told of an I/O error.
struct Output {
    std::vector<std::uint8_t> bytes;
    bool outOfMemory = false;
};

int AppendToOutput(spng_ctx*, void* user, void* data, std::size_t length) {
    auto& output = *static_cast<Output*>(user);
    try {
        const auto* from = static_cast<const std::uint8_t*>(data);
        output.bytes.insert(output.bytes.end(), from, from + length);
        return 0;
    } catch (const std::bad_alloc&) {
        output.outOfMemory = true;
        return SPNG_IO_ERROR;
    }
}

std::string Reason(int code, const Output& output) {
    if (output.outOfMemory || code == SPNG_EMEM) return "not enough memory";
    return std::string("cannot encode PNG: ") + spng_strerror(code);
}

// The one encoder: 8 bits a channel, rows of width × channels bytes, and
// for red, green, blue rows a colour that stands for transparent if given.
std::optional<std::vector<std::uint8_t>> Encode(std::uint32_t width, std::uint32_t height, std::uint8_t colourType,
                                                std::size_t channels, const RowFromTop& rowFromTop,
                                                std::string& error,
                                                std::optional<std::array<std::uint8_t, 3>> transparent = {}) {
    std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        error = "not enough memory";
        return std::nullopt;
    }
    Output output;
    spng_ihdr header{};
    header.width = width;
    header.height = height;
    header.bit_depth = 8;
    header.color_type = colourType;
    int code = spng_set_png_stream(context.get(), AppendToOutput, &output);
    if (code == 0) code = spng_set_ihdr(context.get(), &header);
    if (code == 0 && transparent) {
        spng_trns trns{};
        trns.red = (*transparent)[0];
        trns.green = (*transparent)[1];
        trns.blue = (*transparent)[2];
        code = spng_set_trns(context.get(), &trns);
    }
    // Sprites are mostly runs of one colour: the difference from the pixel to
    // the left and run-length matching make them nearly as small as the
    // slowest settings do, at a quarter of the time or less.
    if (code == 0) code = spng_set_option(context.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
    if (code == 0) code = spng_set_option(context.get(), SPNG_IMG_COMPRESSION_STRATEGY, Z_RLE);
    if (code == 0)
        code = spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG,
                                 SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    const std::size_t rowBytes = std::size_t(width) * channels;
    for (std::uint32_t row = 0; code == 0 && row < height; ++row) {
        const std::span<const std::uint8_t> pixels = rowFromTop(row);
        if (pixels.empty()) return std::nullopt;
        if (pixels.size() != rowBytes) {
            error = "cannot encode PNG: row " + std::to_string(row) + " holds " + std::to_string(pixels.size()) +
                    " bytes, not " + std::to_string(rowBytes);
            return std::nullopt;
        }
        code = spng_encode_row(context.get(), pixels.data(), pixels.size());
        // The last row ends the image, and the file is finalised after it.
        if (code == SPNG_EOI && row + 1 == height) code = 0;
    }
    if (code != 0) {
        error = Reason(code, output);
        return std::nullopt;
    }
    return std::move(output.bytes);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePng(std::uint32_t width, std::uint32_t height,
                                                   const RowFromTop& rowFromTop, std::string& error,
                                                   std::optional<std::array<std::uint8_t, 3>> transparent) {
    return Encode(width, height, SPNG_COLOR_TYPE_TRUECOLOR, 3, rowFromTop, error, transparent);
}

std::optional<std::vector<std::uint8_t>> EncodePngWithAlpha(std::uint32_t width, std::uint32_t height,
                                                            const RowFromTop& rowFromTop, std::string& error) {
    return Encode(width, height, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 4, rowFromTop, error);
}

std::optional<std::vector<std::uint8_t>> EncodeFramePng(std::int32_t width, std::int32_t height,
                                                        std::span<const std::uint8_t> frame, std::string& error) {
    const std::uint32_t rows = height < 0 ? std::uint32_t(-std::int64_t(height)) : std::uint32_t(height);
    const std::uint64_t stride = bmp::FrameRowBytes(width);
    if (width <= 0 || rows == 0 || frame.size() < stride * rows) {
        error = "cannot encode PNG: a frame of " + decoding::SizeText(width, height) + " needs " + std::to_string(stride * rows) + " bytes, it holds " + std::to_string(frame.size());
        return std::nullopt;
    }
    return EncodePng(std::uint32_t(width), rows, [&](std::uint32_t row) {
        return frame.subspan(std::size_t(bmp::StoredRow(height, row) * stride), std::size_t(width) * 3);
    }, error);
}

}  // namespace image
