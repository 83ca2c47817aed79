// Any bytes as a sprite sheet's JSON description: read as make --sheet reads
// it. Rectangles that were read are written again as sheet writes them and
// read back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SheetData.h"

using kinestrip::SheetRect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto rects = ParseSheetJson(text, error);
    if (!rects) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::vector<SheetFrame> frames;
    for (const SheetRect& rect : *rects) frames.push_back({"frame.png", rect});
    const auto again = ParseSheetJson(SheetJson(frames, "sheet.png", 1, 1), error);
    if (!again || *again != *rects) __builtin_trap();
    return 0;
}
