/*
 * Checks the exchange of the first and third byte of 3-byte pixels, in place, for the kernels this
 * processor offers and for the entry point that chooses by itself. A patterned block goes through
 * each of them and is compared byte by byte with a plain calculation of the result, so fill bytes
 * and pixels cut off by the end must stay as they were. Two further tests cover swapping twice and
 * sizes without a pixel.
 */
#include "bmp/BitmapFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Byte n of the test block; no two neighbours are equal, so a swap shows.
std::uint8_t Pattern(std::size_t n) { return static_cast<std::uint8_t>(n * 7 + 1); }

std::vector<std::uint8_t> Block(std::size_t size) {
    std::vector<std::uint8_t> block(size);
    for (std::size_t n = 0; n < size; ++n) block[n] = Pattern(n);
    return block;
}

// What each byte of a swapped block must hold, worked out byte by byte.
std::uint8_t Expected(std::size_t n, std::int32_t width, std::size_t rowBytes, std::size_t size) {
    const std::size_t inRow = n % rowBytes;
    const std::size_t pixel = inRow / 3;
    const std::size_t pixelStart = n - inRow % 3;
    // Width 2 in rows of 8, 21 bytes in all: byte 6 is fill, and byte 19 starts a pixel that would
    // need 22 bytes, so both stay.
    if (pixel >= std::size_t(width) || pixelStart + 3 > size) return Pattern(n);  // fill byte or cut pixel
    // Offsets 0, 1, 2 within the pixel read from 2, 1, 0; the middle byte keeps its place.
    return Pattern(pixelStart + (2 - inRow % 3));
}

const char* NameOf(bmp::SwapKernel kernel) {
    switch (kernel) {
        case bmp::SwapKernel::Portable: return "portable";
        case bmp::SwapKernel::Ssse3: return "SSSE3";
        case bmp::SwapKernel::Avx2: return "AVX2";
        case bmp::SwapKernel::Avx512Vbmi: return "AVX-512 VBMI";
    }
    // Reached only by a value outside the cases above.
    return "?";
}

// Every kernel this processor can run, and the one SwapRedBlue24 picks.
TEST(SwapRedBlue24, ExchangesFirstAndThirdByteOfEveryPixelAndNothingElse) {
    std::vector<std::pair<std::string, std::function<void(std::span<std::uint8_t>, std::int32_t, std::size_t)>>> ways;
    for (bmp::SwapKernel kernel : bmp::SwapKernelsHere())
        ways.emplace_back(NameOf(kernel),
                          [kernel](std::span<std::uint8_t> rows, std::int32_t width, std::size_t rowBytes) {
                              // The kernel is captured by value, because the loop variable is gone
                              // by the time this runs.
                              bmp::SwapRedBlue24With(kernel, rows, width, rowBytes);
                          });
    ways.emplace_back("widest", [](std::span<std::uint8_t> rows, std::int32_t width, std::size_t rowBytes) {
        bmp::SwapRedBlue24(rows, width, rowBytes);
    });
    for (const auto& [name, swap] : ways) {
        // Widths around the 16-, 32- and 64-pixel blocks of the vector paths, with their tails.
        for (std::int32_t width = 1; width <= 140; ++width) {
            // With 4 more fill bytes the row is longer than the width calls for, so a kernel must
            // step by rowBytes.
            for (std::size_t extraFill : {0u, 4u}) {
                const std::size_t rowBytes = bmp::FrameRowBytes(width) + extraFill;
                // Three full rows, then one byte less, then a third row of 5 bytes. For width 4
                // without extra fill, 35 bytes leave the last pixel 2 bytes, and it must not
                // change.
                for (std::size_t size : {3 * rowBytes, 3 * rowBytes - 1, 2 * rowBytes + 5}) {
                    std::vector<std::uint8_t> block = Block(size);
                    swap(block, width, rowBytes);
                    for (std::size_t n = 0; n < size; ++n)
                        ASSERT_EQ(block[n], Expected(n, width, rowBytes, size))
                            << name << ": width " << width << ", row " << rowBytes << ", size " << size << ", byte "
                            << n;
                }
            }
        }
    }
}

TEST(SwapRedBlue24, TwiceGivesTheBlockBack) {
    const std::vector<std::uint8_t> original = Block(4096 * 3 * 5);
    std::vector<std::uint8_t> block = original;
    bmp::SwapRedBlue24(block, 4096, 4096 * 3);
    // A swap that did nothing would pass the last check, so the block must differ in between.
    EXPECT_NE(block, original);
    bmp::SwapRedBlue24(block, 4096, 4096 * 3);
    EXPECT_EQ(block, original);
}

TEST(SwapRedBlue24, IgnoresSizesThatHoldNoPixel) {
    std::vector<std::uint8_t> block = Block(12);
    const std::vector<std::uint8_t> original = block;
    bmp::SwapRedBlue24(block, 0, 12);
    // Converted to unsigned, -4 would become a huge width.
    bmp::SwapRedBlue24(block, -4, 12);
    bmp::SwapRedBlue24(block, 4, 0);
    // A row of 2 bytes is shorter than one pixel.
    bmp::SwapRedBlue24(block, 4, 2);
    EXPECT_EQ(block, original);
}

}  // namespace
