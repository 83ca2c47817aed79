// A picture's size as every message shows it: "64 × 48". A negative height
// (rows stored top row first, as bitmaps and frames may be) is shown as its
// rows, and said: "64 × 48 (top row first)".
#pragma once

#include <cstdint>
#include <string>

namespace decoding {

inline std::string SizeText(std::int64_t width, std::int64_t height) {
    std::string text = std::to_string(width) + " × " + std::to_string(height < 0 ? -height : height);
    if (height < 0) text += " (top row first)";
    return text;
}

}  // namespace decoding
