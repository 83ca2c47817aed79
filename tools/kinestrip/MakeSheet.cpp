// kinestrip make --sheet: a sprite sheet cut into frames and appended to a
// strip, the way back from kinestrip sheet.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "CommandSupport.h"
#include "SheetData.h"
#include "UsageErrors.h"
#include "decoding/SizeText.h"
#include "image/ImageFile.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/SheetFrames.h"

using kinestrip::AppendSheetFrames;
using kinestrip::SheetRect;

namespace {

// "64x32" as a width and a height, each 1 to bmp::kMaxDimension.
// The cell size of --frame WxH, or why it is none.
std::optional<std::string> FrameSizeProblem(const std::string& text, long& width, long& height) {
    // A text with no x is turned away before it is split: npos + 1 wraps to 0, so the height would
    // otherwise be read from the whole text.
    const std::size_t cross = text.find('x');
    // Parsed from 0 up to the largest long rather than within the real limits, so that 0x32 gets
    // the message about at least 1 below and not the one about a malformed WxH.
    const long most = std::numeric_limits<long>::max();
    if (cross == std::string::npos || !ParseBounded(text.substr(0, cross), 0, most, width) ||
        !ParseBounded(text.substr(cross + 1), 0, most, height))
        return "--frame " + text + ": not WxH, a width and a height in pixels";
    if (width < 1 || height < 1) return "--frame " + text + ": width and height must be at least 1";
    if (width > bmp::kMaxDimension || height > bmp::kMaxDimension)
        return "--frame " + text + ": width and height must be at most " + std::to_string(bmp::kMaxDimension);
    return std::nullopt;
}

// Whether the cell shows nothing but black: what an empty cell of a sheet
// that kinestrip sheet laid out holds.
bool IsBlackCell(const image::Picture& sheet, const SheetRect& cell) {
    // The cell must lie inside the sheet, since nothing here checks it; the caller asks only about
    // cells of a grid that divides the sheet evenly. A pixel is three bytes, so a cell at x 64 and
    // 32 wide covers bytes 192 up to, not including, 288 of each row. One nonzero byte settles the
    // answer.
    for (std::int64_t y = cell.y; y < cell.y + cell.height; ++y) {
        const std::uint8_t* row = sheet.rowFromTop(std::uint64_t(y));
        if (std::any_of(row + cell.x * 3, row + (cell.x + cell.width) * 3, [](std::uint8_t b) { return b != 0; }))
            return false;
    }
    return true;
}

// The description beside the sheet under its name (sheet.png, sheet.json),
// when it lists the grid's first cells in order: how many frames it lists.
std::optional<std::size_t> CountBeside(const std::string& sheetPath, std::size_t cells,
                                       const kinestrip::SheetCellAt& cellAt, std::string& besidePath) {
    // Filled in even when nothing is returned; the caller reads it only after a count came back.
    besidePath = std::filesystem::path(sheetPath).replace_extension(".json").string();
    std::error_code missing;
    // A sheet whose own name ends in .json would be its own description, hence the comparison.
    // With the error code passed, a failed lookup reads as no such file instead of throwing.
    if (besidePath == sheetPath || !std::filesystem::is_regular_file(besidePath, missing)) return std::nullopt;
    std::string error;
    // Why a description cannot be read is dropped: it was not asked for by the user, so the caller
    // just goes on as if none were there.
    const std::optional<std::vector<kinestrip::SheetCell>> listed = ReadSheetJson(besidePath, error);
    if (!listed || listed->empty() || listed->size() > cells) return std::nullopt;
    // Entry i must equal the grid's cell i as a whole. The same cells in another order, or cut to
    // another size, therefore give no count.
    for (std::size_t i = 0; i < listed->size(); ++i)
        if ((*listed)[i] != cellAt(i)) return std::nullopt;
    return listed->size();
}

}  // namespace

// Questions about the arguments come first and end in the usage text; then the sheet is read, its
// cells are counted and the black ones at the end settled. AppendSheetFrames runs last, so a
// refusal before it leaves the output alone. args[0] is read unchecked: RunMake passes at least
// two arguments.
int RunMakeFromSheet(std::span<const std::string> args, const CommandOutput& io, const char* text) {
    const std::string& output = args[0];
    std::string sheetPath, frameText, countText, dataPath;
    bool countGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string* value = args[i] == "--sheet"   ? &sheetPath
                             : args[i] == "--frame" ? &frameText
                             : args[i] == "--count" ? &countText
                             : args[i] == "--data"  ? &dataPath
                                                    : nullptr;
        if (!value) return UsageError(io, UnknownOption(args[i], {"--sheet", "--frame", "--count", "--data"}), text);
        if (i + 1 == args.size()) return UsageError(io, args[i] + " needs a value", text);
        // An empty string stands for not given yet, which is how a second --frame is noticed.
        if (!value->empty()) return UsageError(io, args[i] + " is given twice", text);
        // Kept apart from the text, so that --count with an empty value still counts as given and
        // goes on to be parsed.
        countGiven |= value == &countText;
        *value = args[++i];
    }
    long frameWidth = 0, frameHeight = 0, count = 0;
    const bool byGrid = !frameText.empty();
    if (sheetPath.empty()) return UsageError(io, "--sheet needs a picture to cut the frames out of", text);
    // Both sides are true when both options are there and both false when neither is, so one
    // comparison refuses the two cases.
    if (byGrid == !dataPath.empty())
        return UsageError(io, "give the frames by --frame WxH or by --data, one of them", text);
    if (countGiven && !byGrid)
        return UsageError(io, "--count counts the cells of --frame; a description lists its own", text);
    if (byGrid)
        if (const auto problem = FrameSizeProblem(frameText, frameWidth, frameHeight))
            return UsageError(io, *problem, text);
    // As many cells as a picture of bmp::kMaxDimension a side has pixels. The tighter limit, what
    // this sheet holds, has to wait until it is read.
    constexpr long kMostCells = long(bmp::kMaxDimension) * bmp::kMaxDimension;
    if (countGiven && !ParseBounded(countText, 1, kMostCells, count))
        return UsageError(io, NumberRange("--count", countText, 1, kMostCells), text);

    auto refuse = [&](const std::string& what, const std::string& why) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", what.c_str(), why.c_str());
        std::fprintf(io.err, "kinestrip: nothing was written to %s\n", output.c_str());
        return kRefused;
    };
    decoding::Problem problem;
    const std::optional<image::Picture> sheet = image::ReadImageFile(sheetPath, problem);
    if (!sheet) return refuse(sheetPath, problem.reason);
    std::vector<kinestrip::SheetCell> listedCells;  // of a description; a grid's cells are walked, not held
    std::size_t cells = 0;
    std::string refusal;
    // FrameSizeProblem has ruled out a width of 0. A sheet narrower than a frame gives 0 columns,
    // but it also leaves a remainder and is refused below, before cellAt could divide by that 0.
    const long columns = byGrid ? sheet->width / frameWidth : 0;
    if (byGrid) {
        const long rows = sheet->rows() / frameHeight;
        if (sheet->width % frameWidth != 0 || sheet->rows() % frameHeight != 0) {
            refusal = "the sheet of " + decoding::SizeText(sheet->width, sheet->rows()) +
                      " is not a whole number of frames of " + frameText;
        } else if (countGiven && count > columns * rows) {
            const long cellCount = columns * rows;
            refusal = "the sheet holds " + std::to_string(cellCount) + (cellCount == 1 ? " frame" : " frames") +
                      " of " + frameText + ", not " + countText;
        } else {
            // A sheet of 128x64 with frames of 32x32 has 4 columns and 2 rows: 8 cells without
            // --count, and a count of 9 was refused above.
            cells = std::size_t(countGiven ? count : columns * rows);
        }
    } else {
        std::string error;
        std::optional<std::vector<kinestrip::SheetCell>> parsed = ReadSheetJson(dataPath, error);
        if (!parsed) return refuse(dataPath, error);
        listedCells = std::move(*parsed);
        cells = listedCells.size();
        if (listedCells.empty()) refusal = "its description " + dataPath + " lists no frames";
    }
    // Cells run row by row from the top left: with 4 columns of 32x32, cell 5 is column 1 of row
    // 1, at 32,32. It holds references to the locals above, so it must not outlive this call, and
    // listedCells must stay as it is from here on.
    const kinestrip::SheetCellAt cellAt = [&](std::size_t i) -> kinestrip::SheetCell {
        if (!byGrid) return listedCells[i];
        const std::int64_t at = std::int64_t(i);
        return {{at % columns * frameWidth, at / columns * frameHeight, frameWidth, frameHeight}};
    };
    if (byGrid && refusal.empty()) {
        // Black cells at the end are what a sheet of fewer frames than
        // cells leaves: they are frames only when the user says so.
        std::size_t black = 0;
        while (!countGiven && black < cells && IsBlackCell(*sheet, cellAt(cells - 1 - black).rect)) ++black;
        std::string besidePath, took = countGiven ? "as --count says" : "every cell";
        if (black > 0) {
            if (const std::optional<std::size_t> listed = CountBeside(sheetPath, cells, cellAt, besidePath)) {
                // The description's count wins over the black cells, whichever way it differs: of
                // 8 cells with the last 3 black, a list of 6 makes 6 frames, one of them black.
                cells = *listed;
                took = "as " + besidePath + " lists them";
            } else {
                const std::string all = std::to_string(cells);
                refusal = black == cells ? "all its " + all + " cells of " + frameText + " are wholly black"
                                         : "its last " + std::to_string(black) + " of " + all + " cells of " +
                                               frameText + " are wholly black";
                // When every cell is black, the number without them is left out, as it would be 0
                // and --count takes 1 or more.
                refusal += "; say how many frames it holds with --count (" +
                           (black < cells ? std::to_string(cells - black) + " without them, " : "") + all +
                           " with them)";
            }
        }
        if (refusal.empty())
            std::fprintf(io.out, "%s: %zu frame%s of %s, %s\n", sheetPath.c_str(), cells, cells == 1 ? "" : "s",
                         frameText.c_str(), took.c_str());
    }
    // The refusals gathered in both branches end here, named by the sheet's path.
    if (!refusal.empty()) return refuse(sheetPath, refusal);
    const kinestrip::StripReport report = AppendSheetFrames(output, sheetPath, *sheet, cells, cellAt);
    const int status = ReportMade(io, output, report);
    if (status == kDone) WarnOfFramesPastPlayers(io, output, report);
    return status;
}
