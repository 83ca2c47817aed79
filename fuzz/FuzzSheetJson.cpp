// Any bytes as a sprite sheet's JSON description: read as make --sheet reads
// it, and every rectangle read is checked against a small sheet in memory
// (bottom row first and top row first) and cut out of it when it passes, as
// make --sheet cuts its records. Rectangles that were read are written again
// as sheet writes them and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SheetData.h"
#include "bmp/BitmapFile.h"
#include "kinestrip/FrameHeader.h"

using kinestrip::SheetRect;

namespace {

image::Picture SmallSheet(std::int32_t height) {
    constexpr std::int32_t kWidth = 64;
    image::Picture sheet{kWidth, height, {}};
    sheet.frame.resize(sheet.bytes());
    for (std::size_t i = 0; i < sheet.frame.size(); ++i) sheet.frame[i] = std::uint8_t(i);
    return sheet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const image::Picture sheets[] = {SmallSheet(32), SmallSheet(-32)};
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto cells = ParseSheetJson(text, error);
    if (!cells) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::vector<std::uint8_t> record;
    for (const image::Picture& sheet : sheets) {
        for (const kinestrip::SheetCell& cell : *cells) {
            if (kinestrip::SheetCellProblem(cell, sheet)) continue;
            kinestrip::MakeSheetRecord(sheet, cell, record);
            const SheetRect frame = kinestrip::FrameOfCell(cell);
            const std::uint64_t pixels = bmp::FrameRowBytes(std::int32_t(frame.width)) * std::uint64_t(frame.height);
            if (record.size() != kinestrip::kFrameHeaderBytes + pixels) __builtin_trap();
        }
    }
    std::vector<SheetFrame> frames;
    for (const kinestrip::SheetCell& cell : *cells) frames.push_back({"frame.png", cell.rect, cell.trim});
    const auto again = ParseSheetJson(SheetJson(frames, "sheet.png", 1, 1), error);
    if (!again || *again != *cells) __builtin_trap();
    return 0;
}
