// Animated GIF, WebP and APNG files read back into the pictures a viewer
// shows: GIF through giflib, WebP through libwebp's demuxer, APNG through a
// reading of its chunks of our own over zlib's inflate. None of the code
// under test is used.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct ShownFrame {
    std::vector<std::uint8_t> rgba;      // the whole canvas, rows from the top
    double start = 0;                    // seconds from the start of a play
    double duration = 0;                 // seconds
    std::uint32_t delayNumerator = 0;    // the delay as the file states it:
    std::uint32_t delayDenominator = 0;  // numerator / denominator seconds
    std::uint32_t storedPixels = 0;      // of the rectangle the file stores
};

struct ShownAnimation {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t plays = 0;  // 0 forever
    std::vector<ShownFrame> frames;

    std::array<std::uint8_t, 4> At(const ShownFrame& frame, std::uint32_t x, std::uint32_t y) const {
        const std::size_t at = (std::size_t(y) * width + x) * 4;
        return {frame.rgba[at], frame.rgba[at + 1], frame.rgba[at + 2], frame.rgba[at + 3]};
    }
    // The frame on show at `seconds` into a play.
    const ShownFrame& ShownAt(double seconds) const;
};

// The animation, or nullopt with the reason in error when the file is not
// one of its format.
std::optional<ShownAnimation> ReadGif(std::span<const std::uint8_t> file, std::string& error);
std::optional<ShownAnimation> ReadWebp(std::span<const std::uint8_t> file, std::string& error);
std::optional<ShownAnimation> ReadApng(std::span<const std::uint8_t> file, std::string& error);
