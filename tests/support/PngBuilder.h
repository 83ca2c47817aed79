// Hand-made PNG files of every colour type and bit depth, written through
// libspng's encoder from samples a test gives, so a test knows each pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PngRecipe {
    std::uint32_t width = 3;
    std::uint32_t height = 2;
    std::uint8_t colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    std::uint8_t bitDepth = 8;
    bool interlaced = false;
    // One sample per channel per pixel, top row first, each below 2^bitDepth.
    std::vector<std::uint16_t> samples;
    // Palette entries as red, green, blue.
    std::vector<std::uint8_t> palette;
    // tRNS: alpha per palette entry, or one grey / one red, green, blue key.
    std::vector<std::uint16_t> transparency;
};

// Channels per pixel of a colour type.
int ChannelsOf(std::uint8_t colourType);
// The encoded file; an empty vector when libspng refuses the recipe.
std::vector<std::uint8_t> BuildPng(const PngRecipe& recipe);

// The same file with the header's width and height rewritten and its
// checksum mended, so that only the values are wrong.
std::vector<std::uint8_t> WithHeaderSize(std::vector<std::uint8_t> file, std::uint32_t width, std::uint32_t height);
// The checksum that ends every chunk, over its type and data.
std::uint32_t ChunkCrc(const std::uint8_t* data, std::size_t size);
// Writes a big-endian 32-bit value, as PNG stores numbers.
void PutBigEndian32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value);

// The same file with its image data in one chunk, however many the encoder wrote.
std::vector<std::uint8_t> WithOneImageDataChunk(const std::vector<std::uint8_t>& file);
// The same file with `count` private ancillary chunks of `bytesEach` zero
// bytes before its image data: as large a file as wanted, of the same picture.
std::vector<std::uint8_t> PaddedBeforeImageData(const std::vector<std::uint8_t>& file, std::size_t count,
                                                std::size_t bytesEach);
