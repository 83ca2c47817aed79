// Hand-made kinestrip records for the tests, and PNG files read back by
// libspng itself, so that a check of written pictures goes through none of
// the code under test.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"

using StripBytes = std::vector<std::uint8_t>;

// A frame's colour at (x, y), counted from the top row, as RGB().
using FramePicture = std::function<COLORREF(int x, int y)>;

// One record as the converter writes it: bottom row first (top row first
// for a negative height), red, green, blue, rows padded to 4 bytes with 0.
StripBytes StripRecord(std::int32_t width, std::int32_t height, const FramePicture& picture);
// A record of one colour.
StripBytes StripRecord(std::int32_t width, std::int32_t height, COLORREF colour);
// Writes count records of one size, frame i filled with colours(i).
void WriteStrip(const std::string& path, int count, std::int32_t width, std::int32_t height,
                const std::function<COLORREF(int frame)>& colours);

// Red, green, blue of pixel (x, y) of frame `frame`, y counted from the top.
using StripPixel = std::function<std::array<std::uint8_t, 3>(int frame, int x, int y)>;

// A pixel that differs in every frame, column and row of small strips.
std::array<std::uint8_t, 3> DistinctPixel(int frame, int x, int y);

// The records of `count` frames of width × height.
StripBytes BuildStrip(std::int32_t width, std::int32_t height, int count, const StripPixel& pixel = DistinctPixel);

struct PngPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t colourType = 0;  // as the file's header gives them
    std::uint8_t bitDepth = 0;
    std::vector<std::uint8_t> rgb;    // rows from the top, no fill bytes
    std::vector<std::uint8_t> alpha;  // a byte a pixel, when read with its alpha

    std::array<std::uint8_t, 3> At(std::uint32_t x, std::uint32_t y) const {
        const std::size_t at = (std::size_t(y) * width + x) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// The pixels of a PNG file, with their alpha (a tRNS chunk's included) when
// asked, or nullopt when libspng cannot decode it.
std::optional<PngPixels> ReadPngPixels(const std::string& path, bool withAlpha = false);
// The pixels as red, green, blue and alpha (a transparent colour applied)
// with withAlpha, else red, green, blue; rows from the top, no fill bytes.
std::optional<std::vector<std::uint8_t>> DecodePngFile(const std::string& path, bool withAlpha, std::uint32_t& width,
                                                       std::uint32_t& height, std::uint8_t* colourType = nullptr,
                                                       std::uint8_t* bitDepth = nullptr);
