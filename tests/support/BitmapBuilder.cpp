#include "support/BitmapBuilder.h"

#include <array>
#include <cstdlib>

namespace {

void Put(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> BuildBitmap24(const Bitmap24Spec& spec) {
    const std::size_t rowBytes = RowBytes24(spec.width);
    const std::size_t rows = std::size_t(std::abs(spec.height));
    const std::size_t offset = 54 + spec.gapBeforePixels;
    std::vector<std::uint8_t> file(offset + rowBytes * rows, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put(file, 2, std::uint32_t(file.size()), 4);
    Put(file, 10, std::uint32_t(offset), 4);
    Put(file, 14, 40, 4);
    Put(file, 18, std::uint32_t(spec.width), 4);
    Put(file, 22, std::uint32_t(spec.height), 4);
    Put(file, 26, 1, 2);
    Put(file, 28, 24, 2);
    Put(file, 34, spec.sizeImage.value_or(std::uint32_t(rowBytes * rows)), 4);
    Put(file, 38, 2835, 4);
    Put(file, 42, 2835, 4);
    for (std::size_t row = 0; row < rows; ++row) {
        std::uint8_t* line = file.data() + offset + row * rowBytes;
        for (int x = 0; x < spec.width; ++x) {
            const auto bgr = spec.pixel(x, int(row));
            line[3 * x] = bgr[0];
            line[3 * x + 1] = bgr[1];
            line[3 * x + 2] = bgr[2];
        }
        for (std::size_t i = std::size_t(spec.width) * 3; i < rowBytes; ++i) line[i] = spec.fillByte;
    }
    if (spec.truncateTo >= 0) file.resize(std::size_t(spec.truncateTo));
    return file;
}
