/*
 * Lays out a fixture's pixel rows and hands them to BuildBitmap, which adds the headers.
 */
#include "support/BitmapBuilder.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "support/BitmapRecipe.h"

std::vector<std::uint8_t> BuildBitmap24(const Bitmap24Fixture& fixture) {
    const std::size_t rowBytes = RowBytes24(fixture.width);
    const std::size_t rows = std::size_t(std::abs(fixture.height));
    bmp::test::BitmapRecipe recipe;
    recipe.width = fixture.width;
    recipe.height = fixture.height;
    recipe.sizeImage = fixture.sizeImage;
    // The file header takes 14 bytes and the info header 40.
    recipe.pixelOffset = 54 + fixture.gapBeforePixels;
    // Filled before the pixels, so padding keeps fillByte: at width 2, the last two of 8 bytes.
    recipe.pixels.resize(rowBytes * rows, fixture.fillByte);
    for (std::size_t row = 0; row < rows; ++row) {
        std::uint8_t* line = recipe.pixels.data() + row * rowBytes;
        for (int x = 0; x < fixture.width; ++x) {
            const auto bgr = fixture.pixel(x, int(row));
            std::copy(bgr.begin(), bgr.end(), line + 3 * x);
        }
    }
    std::vector<std::uint8_t> file = bmp::test::BuildBitmap(recipe);
    // A length of 0 gives an empty file.
    if (fixture.truncateTo >= 0) file.resize(std::size_t(fixture.truncateTo));
    return file;
}
