// Kinestrip files and PNG pictures for tests that check pixels: strips built
// record by record from a pixel function, and PNG files read back by libspng
// itself, so that neither side goes through the code under test.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Red, green, blue of pixel (x, y) of frame `frame`, y counted from the top.
using StripPixel = std::function<std::array<std::uint8_t, 3>(int frame, int x, int y)>;

// A pixel that differs in every frame, column and row of small strips.
std::array<std::uint8_t, 3> DistinctPixel(int frame, int x, int y);

// A strip of `count` frames of width × height, as make writes them: 24 bits,
// bottom row first (top row first for a negative height), fill bytes 0.
std::vector<std::uint8_t> BuildStrip(int width, int height, int count, const StripPixel& pixel = DistinctPixel);

struct PngPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;  // rows from the top, no fill bytes

    std::array<std::uint8_t, 3> At(std::uint32_t x, std::uint32_t y) const {
        const std::size_t at = (std::size_t(y) * width + x) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// The pixels of a PNG file, or nullopt when libspng cannot decode it.
std::optional<PngPixels> ReadPngPixels(const std::string& path);
