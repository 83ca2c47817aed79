// Any bytes as a bitmap file: the headers are parsed and the pixels decoded
// exactly as the converter and the image loader do, and then the converter
// itself turns the file into a record, which must agree with the decoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp/BitmapFile.h"
#include "fuzz/MemoryFile.h"
#include "kinestrip/Converter.h"
#include "kinestrip/FrameHeader.h"

using kinestrip::AppendBitmapFrameList;
using kinestrip::EncodeFrameHeader;
using kinestrip::FrameResult;
using kinestrip::kFrameHeaderBytes;
using kinestrip::MakeFrameHeader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    decoding::Problem problem;
    const auto layout = bmp::ParseHeaders(file.first(std::min(size, bmp::kHeaderWindow)), size, problem);
    std::optional<bmp::Frame> frame;
    if (layout) {
        // What the parser promises: the block lies in the file, and a picture
        // whose frame fits a kinestrip record.
        if (layout->pixelOffset > size || layout->blockSize > size - layout->pixelOffset) __builtin_trap();
        if (layout->width <= 0 || layout->height == 0 || layout->width > bmp::kMaxDimension ||
            layout->rows() > bmp::kMaxDimension || layout->palette.size() > 256)
            __builtin_trap();
        const std::uint64_t frameBytes = bmp::FrameBytes(layout->width, layout->height);
        if (frameBytes > bmp::kMaxFrameBytes) __builtin_trap();
        if (layout->compression != bmp::kRle8 && layout->compression != bmp::kRle4 &&
            layout->blockSize != layout->sourceRowBytes * std::uint64_t(layout->rows()))
            __builtin_trap();
        frame = bmp::DecodeFrame(*layout, file.subspan(layout->pixelOffset, layout->blockSize), problem);
        if (frame &&
            (frame->width != layout->width || frame->height != layout->height || frame->frame.size() != frameBytes))
            __builtin_trap();
    }

    // The converter on the same bytes: a record exactly when the decoder gives
    // a frame, and then the record is that frame (plain 24-bit rows keep the
    // file's fill bytes, which the decoder clears).
    const MemoryFile bitmap("bitmap"), strip("strip");
    bitmap.Write(data, size);
    const std::vector<std::string> paths = {bitmap.Path()};
    const std::vector<FrameResult> results = AppendBitmapFrameList(strip.Path(), paths);
    if (results.size() != 1) __builtin_trap();
    const std::vector<std::uint8_t> record = strip.Read();
    if (!results[0].Written()) {
        if (frame || !record.empty() || results[0].reason.empty()) __builtin_trap();
        return 0;
    }
    if (!frame || record.size() != kFrameHeaderBytes + frame->frame.size()) __builtin_trap();
    const auto header = EncodeFrameHeader(MakeFrameHeader(layout->width, layout->height));
    if (!std::equal(header.begin(), header.end(), record.begin())) __builtin_trap();
    std::vector<std::uint8_t> pixels(record.begin() + kFrameHeaderBytes, record.end());
    if (layout->isPlain24()) {
        const std::uint64_t rowBytes = bmp::FrameRowBytes(layout->width);
        for (std::uint64_t row = 0; row < std::uint64_t(layout->rows()); ++row)
            std::fill(pixels.begin() + std::ptrdiff_t(row * rowBytes + std::uint64_t(layout->width) * 3),
                      pixels.begin() + std::ptrdiff_t((row + 1) * rowBytes), std::uint8_t(0));
    }
    if (pixels != frame->frame) __builtin_trap();
    return 0;
}
