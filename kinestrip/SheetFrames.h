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

// A frame trimmed to what shows: where its rectangle's pixels lie in the
// full frame, and the full frame's size. The rest of the frame is black.
struct SheetTrim {
    SheetRect placed;
    std::int64_t sourceWidth = 0, sourceHeight = 0;
    bool operator==(const SheetTrim&) const = default;
};

// One frame of a sheet: the rectangle its pixels are cut from and, for a
// trimmed frame, where they go in the full frame.
struct SheetCell {
    SheetRect rect;
    std::optional<SheetTrim> trim = std::nullopt;  // none: the rectangle is the whole frame
    bool operator==(const SheetCell&) const = default;
};

// The size of the frame a cell makes: its full frame's when trimmed.
SheetRect FrameOfCell(const SheetCell& cell);

// Why the cell cannot be a frame of this sheet (its rectangle is not a
// picture's size or not wholly inside the sheet, or its trim does not place
// the rectangle inside a full frame of a picture's size), if it cannot; any
// values are safe.
std::optional<std::string> SheetCellProblem(const SheetCell& cell, const image::Picture& sheet);

// The record of one cell that SheetCellProblem passed, bottom row first as
// make writes frames, into record (resized to fit).
void MakeSheetRecord(const image::Picture& sheet, const SheetCell& cell, std::vector<std::uint8_t>& record);

// Frame i of a sheet: asked for once for the checks and once for the
// writing, so that a grid of millions of cells is walked, not held.
using SheetCellAt = std::function<SheetCell(std::size_t index)>;

// Appends one record per cell of the sheet (count of them, from cellAt), in
// order, all or nothing as MakeKinestrip does: every cell is checked first
// (whole and inside the sheet, all frames of one size, the size of the
// frames already in the output), and a write that fails part way cuts the
// output back. Refusals name the frame as "sheetPath frame N".
StripReport AppendSheetFrames(const std::string& outputPath, const std::string& sheetPath, const image::Picture& sheet,
                              std::size_t count, const SheetCellAt& cellAt);

}  // namespace kinestrip
