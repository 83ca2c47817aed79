// Frames cut out of a sprite sheet and appended to a kinestrip file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/ImageFile.h"
#include "kinestrip/Converter.h"

namespace kinestrip {

// One frame's place in a sheet, in pixels from the sheet's top left corner.
struct SheetRect {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SheetRect&) const = default;
};

// Why the rectangle cannot be a frame of this sheet (it is not a picture's
// size, or not wholly inside the sheet), if it cannot; any values are safe.
std::optional<std::string> SheetRectProblem(const SheetRect& rect, const image::Picture& sheet);

// The record of one rectangle that SheetRectProblem passed, bottom row first
// as make writes frames, into record (resized to fit).
void MakeSheetRecord(const image::Picture& sheet, const SheetRect& rect, std::vector<std::uint8_t>& record);

// The rectangle of frame i of a sheet: asked for once for the checks and
// once for the writing, so that a grid of millions of cells is walked, not
// held.
using SheetRectAt = std::function<SheetRect(std::size_t index)>;

// Appends one record per rectangle of the sheet (count of them, from
// rectAt), in order, all or nothing as MakeKinestrip does: every rectangle is
// checked first (whole and inside the sheet, all of one size, the size of the
// frames already in the output), and a write that fails part way cuts the
// output back. Refusals name the frame as "sheetPath frame N".
StripReport AppendSheetFrames(const std::string& outputPath, const std::string& sheetPath, const image::Picture& sheet,
                              std::size_t count, const SheetRectAt& rectAt);

}  // namespace kinestrip
