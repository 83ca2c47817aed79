// Any bytes as a bitmap file: the headers are parsed and the pixels decoded
// exactly as the converter and the image loader do.
#include <cstddef>
#include <cstdint>

#include "bmp/BitmapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    bmp::Problem problem;
    const auto layout = bmp::ParseHeaders(file.first(std::min(size, bmp::kHeaderWindow)), size, problem);
    if (!layout) return 0;
    if (layout->pixelOffset > size || layout->blockSize > size - layout->pixelOffset) __builtin_trap();
    const auto frame = bmp::DecodeFrame(*layout, file.subspan(layout->pixelOffset, layout->blockSize), problem);
    if (frame && frame->size() != bmp::FrameRowBytes(layout->width) * std::uint64_t(layout->rows())) __builtin_trap();
    return 0;
}
