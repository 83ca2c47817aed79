// Builds bitmap files in memory for tests: well formed unless a test changes
// a field, so each case states only what makes it special.
#pragma once

#include "bmp/BitmapFile.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace bmp::test {

struct BitmapRecipe {
    std::uint32_t infoHeaderSize = 40;
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = kRgb;
    std::optional<std::uint32_t> sizeImage;  // unset: the size of `pixels`
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks;          // after a 40-byte header, inside a larger one
    std::vector<Rgb> palette;                  // 3-byte entries after a 12-byte header, 4-byte otherwise
    std::optional<std::uint32_t> pixelOffset;  // unset: right after the palette
    std::vector<std::uint8_t> pixels;
};

inline void PutLe(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::vector<std::uint8_t> BuildBitmap(const BitmapRecipe& recipe) {
    const bool core = recipe.infoHeaderSize == 12;
    std::vector<std::uint8_t> bytes(14 + recipe.infoHeaderSize);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe(bytes, 14, recipe.infoHeaderSize, 4);
    if (core) {
        PutLe(bytes, 18, std::uint16_t(recipe.width), 2);
        PutLe(bytes, 20, std::uint16_t(recipe.height), 2);
        PutLe(bytes, 22, recipe.planes, 2);
        PutLe(bytes, 24, recipe.bitCount, 2);
    } else {
        PutLe(bytes, 18, std::uint32_t(recipe.width), 4);
        PutLe(bytes, 22, std::uint32_t(recipe.height), 4);
        PutLe(bytes, 26, recipe.planes, 2);
        PutLe(bytes, 28, recipe.bitCount, 2);
    }
    if (recipe.infoHeaderSize >= 40) {
        PutLe(bytes, 30, recipe.compression, 4);
        PutLe(bytes, 34, recipe.sizeImage.value_or(std::uint32_t(recipe.pixels.size())), 4);
        PutLe(bytes, 38, 2835, 4);
        PutLe(bytes, 42, 2835, 4);
        PutLe(bytes, 46, recipe.colorsUsed, 4);
    }
    const std::size_t masksAt = recipe.infoHeaderSize == 40 ? bytes.size() : 14 + 40;
    if (recipe.infoHeaderSize == 40) bytes.resize(bytes.size() + 4 * recipe.masks.size());
    for (std::size_t i = 0; i < recipe.masks.size(); ++i) PutLe(bytes, masksAt + 4 * i, recipe.masks[i], 4);
    for (const Rgb& colour : recipe.palette) {
        bytes.push_back(colour.blue);
        bytes.push_back(colour.green);
        bytes.push_back(colour.red);
        if (!core) bytes.push_back(0);
    }
    const std::uint32_t pixelOffset = recipe.pixelOffset.value_or(std::uint32_t(bytes.size()));
    if (pixelOffset > bytes.size()) bytes.resize(pixelOffset, 0xee);  // a gap before the pixels
    PutLe(bytes, 10, pixelOffset, 4);
    bytes.insert(bytes.end(), recipe.pixels.begin(), recipe.pixels.end());
    PutLe(bytes, 2, bytes.size(), 4);
    return bytes;
}

// Parses what BuildBitmap made, giving the whole file as the header window.
inline std::optional<Layout> Parse(const std::vector<std::uint8_t>& file, decoding::Problem& problem) {
    return ParseHeaders(file, file.size(), problem);
}

}  // namespace bmp::test
