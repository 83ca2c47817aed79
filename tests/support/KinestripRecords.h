// Kinestrip records made by hand, sound or not, for the readers' tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "kinestrip/FrameHeader.h"

// The converter's header for a picture of width x height, except that it
// claims a block of `claimed` bytes; then `held` bytes of `fill`.
inline std::vector<std::uint8_t> HandMadeRecord(std::int32_t width, std::int32_t height, std::uint32_t claimed,
                                                std::size_t held, std::uint8_t fill = 0x77) {
    kinestrip::FrameHeader header = kinestrip::MakeFrameHeader(width, height);
    header.imageSize = claimed;
    const auto encoded = kinestrip::EncodeFrameHeader(header);
    std::vector<std::uint8_t> record(encoded.size() + held, fill);
    std::copy(encoded.begin(), encoded.end(), record.begin());
    return record;
}

// The parts one after another, as records follow each other in a strip.
inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
