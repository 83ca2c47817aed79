#include "support/BitmapBuilder.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "support/BitmapRecipe.h"

std::vector<std::uint8_t> BuildBitmap24(const Bitmap24Spec& spec) {
    const std::size_t rowBytes = RowBytes24(spec.width);
    const std::size_t rows = std::size_t(std::abs(spec.height));
    bmp::test::BitmapRecipe recipe;
    recipe.width = spec.width;
    recipe.height = spec.height;
    recipe.sizeImage = spec.sizeImage;
    recipe.pixelOffset = 54 + spec.gapBeforePixels;
    recipe.pixels.resize(rowBytes * rows, spec.fillByte);
    for (std::size_t row = 0; row < rows; ++row) {
        std::uint8_t* line = recipe.pixels.data() + row * rowBytes;
        for (int x = 0; x < spec.width; ++x) {
            const auto bgr = spec.pixel(x, int(row));
            std::copy(bgr.begin(), bgr.end(), line + 3 * x);
        }
    }
    std::vector<std::uint8_t> file = bmp::test::BuildBitmap(recipe);
    if (spec.truncateTo >= 0) file.resize(std::size_t(spec.truncateTo));
    return file;
}
