// A walk and a jump of 64 frames of 256 x 256 with transparent (black)
// borders, as the export benchmarks pack and time them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchFigures.h"
#include "bmp/BitmapFile.h"
#include "export/SpriteFrame.h"
#include "kinestrip/FrameHeader.h"

namespace bench {

inline constexpr std::uint32_t kSide = 256;
inline constexpr int kFrames = 64;

// A figure of noise in no black, on black: its box moves and changes shape
// from frame to frame as a walk's or a jump's does, with a gap between the
// legs.
inline exports::SpriteFrame Figure(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height,
                                   unsigned seed) {
    exports::SpriteFrame frame{kSide, kSide, std::vector<std::uint8_t>(std::size_t(kSide) * kSide * 3, 0)};
    const std::uint32_t gapLeft = left + width * 9 / 20, gapWidth = width / 10, gapTop = top + height * 4 / 5;
    std::uint32_t noise = seed * 2654435761u + 1;
    for (std::uint32_t y = top; y < top + height; ++y)
        for (std::uint32_t x = left; x < left + width; ++x) {
            if (y >= gapTop && x >= gapLeft && x < gapLeft + gapWidth) continue;
            noise = noise * 1664525u + 1013904223u;
            std::uint8_t* pixel = frame.pixels.data() + (std::size_t(y) * kSide + x) * 3;
            pixel[0] = std::uint8_t(noise >> 24 | 1);
            pixel[1] = std::uint8_t(noise >> 16);
            pixel[2] = std::uint8_t(noise >> 8);
        }
    return frame;
}

struct Strips {
    std::vector<exports::SpriteFrame> move, jump;
};

inline Strips WalkAndJump() {
    Strips strips;
    for (int i = 0; i < kFrames; ++i) {
        const double phase = 2 * M_PI * i / 16;
        const auto stride = std::uint32_t(std::lround(40 * std::fabs(std::sin(phase))));
        strips.move.push_back(Figure(70 - stride / 2 + std::uint32_t(i % 8), 40 + std::uint32_t(i % 4) * 3, 96 + stride,
                                     180 + std::uint32_t(i % 5), unsigned(i)));
        const double rise = std::sin(M_PI * i / (kFrames - 1));  // up and back down
        const auto crouch = std::uint32_t(std::lround(50 * (1 - rise)));
        strips.jump.push_back(Figure(80 - crouch / 4, 20 + std::uint32_t(std::lround(60 * (1 - rise))) + crouch / 2,
                                     100 + crouch / 2, 200 - crouch, unsigned(1000 + i)));
    }
    return strips;
}

// The frames as kinestrip records: rows bottom first, red, green, blue,
// padded to 4 bytes.
inline std::vector<std::uint8_t> Records(const std::vector<exports::SpriteFrame>& frames) {
    std::vector<std::uint8_t> strip;
    for (const exports::SpriteFrame& frame : frames) {
        const kinestrip::FrameHeader header =
            kinestrip::MakeFrameHeader(std::int32_t(frame.width), std::int32_t(frame.height));
        const auto encoded = kinestrip::EncodeFrameHeader(header);
        strip.insert(strip.end(), encoded.begin(), encoded.end());
        const std::size_t stride = bmp::FrameRowBytes(std::int32_t(frame.width));
        for (std::uint32_t stored = 0; stored < frame.height; ++stored) {
            const auto row = frame.Row(frame.height - 1 - stored);
            strip.insert(strip.end(), row.begin(), row.end());
            strip.insert(strip.end(), stride - frame.width * 3, 0);
        }
    }
    return strip;
}

inline void WriteFile(const char* benchmark, const std::filesystem::path& path,
                      const std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) Fail(benchmark, "cannot write " + path.string());
    if (!written) Fail(benchmark, "cannot write " + path.string());
}

// The walk and the jump as the model folder's move.ks and jump.ks.
inline void WriteWalkAndJump(const char* benchmark, const std::filesystem::path& folder) {
    const Strips strips = WalkAndJump();
    WriteFile(benchmark, folder / "move.ks", Records(strips.move));
    WriteFile(benchmark, folder / "jump.ks", Records(strips.jump));
}

}  // namespace bench
