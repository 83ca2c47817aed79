/*
 * Turns the cells of a sheet into frame records in two passes over the same indexes. The first
 * checks cells and sizes and collects refusals; if there are any, nothing is written. The second
 * builds each record in one reused buffer and writes it, small ones gathered together. It checks
 * nothing again, so the cell function has to give the same cell for an index both times.
 */
#include "kinestrip/SheetFrames.h"

#include <algorithm>
#include <span>
#include <vector>

#include "bmp/BitmapFile.h"
#include "decoding/SizeText.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/OutputStrip.h"

namespace kinestrip {

namespace {

// A grid of millions of cells of the wrong size would otherwise list
// millions of refusals: the rest are counted.
constexpr std::size_t kRefusalsListed = 100;

// A record of at least this size is written by itself; smaller ones gather until they reach it.
// Gathering goes on only below the limit and adds a record below it, so the buffer's content stays
// under twice this size.
constexpr std::size_t kGatheredBytes = std::size_t{1} << 20;

// The index is counted from 0 here, so the first cell is named frame 0.
std::string FrameName(const std::string& sheetPath, std::size_t index) {
    return sheetPath + " frame " + std::to_string(index);
}

std::string RectText(const SheetRect& rect) {
    return decoding::SizeText(rect.width, rect.height) + " at " + std::to_string(rect.x) + ", " +
           std::to_string(rect.y);
}

// The later narrowing of frame sizes to 32 bits and the subtractions in SheetCellProblem both rely
// on these limits.
bool IsPictureSize(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= bmp::kMaxDimension && height <= bmp::kMaxDimension;
}

}  // namespace

// The corner is always 0, 0, so an untrimmed cell can use the result as its place in the frame
// too.
SheetRect FrameOfCell(const SheetCell& cell) {
    if (!cell.trim) return {0, 0, cell.rect.width, cell.rect.height};
    return {0, 0, cell.trim->sourceWidth, cell.trim->sourceHeight};
}

std::optional<std::string> SheetCellProblem(const SheetCell& cell, const image::Picture& sheet) {
    const SheetRect& rect = cell.rect;
    if (!IsPictureSize(rect.width, rect.height)) return "its rectangle " + RectText(rect) + " is not a picture's size";
    // Width and height are small now: subtracting them cannot overflow, where
    // adding them to any x or y could.
    if (rect.x < 0 || rect.y < 0 || rect.x > sheet.width - rect.width || rect.y > sheet.rows() - rect.height)
        return "its rectangle " + RectText(rect) + " lies outside the sheet of " +
               decoding::SizeText(sheet.width, sheet.rows());
    if (!cell.trim) return std::nullopt;
    const SheetTrim& trim = *cell.trim;
    if (!IsPictureSize(trim.sourceWidth, trim.sourceHeight))
        return "its full frame of " + decoding::SizeText(trim.sourceWidth, trim.sourceHeight) +
               " is not a picture's size";
    const SheetRect& placed = trim.placed;
    if (placed.width != rect.width || placed.height != rect.height)
        return "its place in the full frame, " + RectText(placed) + ", is not the size of its rectangle " +
               RectText(rect);
    // placed now has the rectangle's width and height, which passed the size check, so these
    // subtractions cannot overflow either. In a full frame 64 wide, a placed width of 20 allows x
    // from 0 to 44.
    if (placed.x < 0 || placed.y < 0 || placed.x > trim.sourceWidth - placed.width ||
        placed.y > trim.sourceHeight - placed.height)
        return "its place " + RectText(placed) + " lies outside its full frame of " +
               decoding::SizeText(trim.sourceWidth, trim.sourceHeight);
    return std::nullopt;
}

void MakeSheetRecord(const image::Picture& sheet, const SheetCell& cell, std::vector<std::uint8_t>& record) {
    const SheetRect frame = FrameOfCell(cell);
    const SheetRect placed = cell.trim ? cell.trim->placed : frame;
    const std::int32_t frameWidth = std::int32_t(frame.width), frameRows = std::int32_t(frame.height);
    const auto header = EncodeFrameHeader(MakeFrameHeader(frameWidth, frameRows));
    // What the trim leaves out of the full frame is black.
    record.assign(header.size() + bmp::FrameBytes(frameWidth, frameRows), 0);
    std::copy(header.begin(), header.end(), record.begin());
    const bmp::WritableFrameView out{frameWidth, frameRows, std::span(record).subspan(header.size())};
    const SheetRect& rect = cell.rect;
    for (std::int64_t row = 0; row < rect.height; ++row) {
        // Rows are counted from the top on both sides, whichever way they lie in memory, and a
        // pixel takes three bytes: for a rectangle at x 5 the copy starts 15 bytes into the
        // sheet's row.
        const std::uint8_t* from = sheet.rowFromTop(std::uint64_t(rect.y + row)) + std::uint64_t(rect.x) * 3;
        std::copy_n(from, std::size_t(rect.width) * 3,
                    out.rowFromTop(std::uint64_t(placed.y + row)) + std::uint64_t(placed.x) * 3);
    }
}

StripReport AppendSheetFrames(const std::string& outputPath, const std::string& sheetPath, const image::Picture& sheet,
                              std::size_t count, const SheetCellAt& cellAt) {
    StripReport report;
    if (count == 0) return report;
    OutputStrip out(outputPath);
    if (!out.Inspect(report.outputStatus, report.outputReason)) return report;

    // When the output gives no size, the first sound cell sets it and later cells are measured
    // against that one.
    std::optional<FrameSize> stripSize = out.FrameSizeOfStrip();
    std::size_t unsaid = 0;  // refusals past those the report lists
    auto refuse = [&](FrameResult refusal) {
        if (report.refused.size() < kRefusalsListed)
            report.refused.push_back(std::move(refusal));
        else
            ++unsaid;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const SheetCell cell = cellAt(i);
        if (auto problem = SheetCellProblem(cell, sheet)) {
            refuse({FrameName(sheetPath, i), FrameStatus::Damaged, *problem});
            continue;
        }
        const SheetRect frame = FrameOfCell(cell);
        const std::int32_t width = std::int32_t(frame.width), height = std::int32_t(frame.height);
        const FrameSize size{width, height, MakeFrameHeader(width, height).imageSize};
        if (!stripSize)
            stripSize = size;
        else if (size == *stripSize)
            continue;
        else if (auto mismatch = SizeRefusal(FrameName(sheetPath, i), size, *stripSize))
            refuse(std::move(*mismatch));
    }
    // With 105 refusals the list holds 100 named frames and then one entry for the other 5.
    if (unsaid > 0)
        report.refused.push_back(
            {sheetPath, FrameStatus::Damaged,
             "and " + std::to_string(unsaid) + (unsaid == 1 ? " more frame" : " more frames") + " refused"});
    if (!report.refused.empty()) return report;

    // A size is certain to be set here: count is not 0 and no cell was refused, so the first cell
    // set one if the output had none.
    if (!StartMake(out, report, *stripSize)) return report;
    // Small records are gathered into writes of about kGatheredBytes: a grid
    // of millions of 1 x 1 cells costs thousands of writes, not millions.
    std::vector<std::uint8_t> record, gathered;
    std::size_t framesGathered = 0;
    int error = 0;
    // Frames count as written only once their write has succeeded. On failure error stays set,
    // which ends the loop below and skips the last flush.
    auto flush = [&] {
        if (gathered.empty() || (error = out.Write(gathered)) != 0) return;
        report.framesWritten += framesGathered;
        framesGathered = 0;
        gathered.clear();
    };
    for (std::size_t i = 0; i < count && error == 0; ++i) {
        MakeSheetRecord(sheet, cellAt(i), record);
        if (record.size() >= kGatheredBytes) {
            // What was gathered comes earlier in the sheet, so it has to go out before this record
            // to keep the order.
            flush();
            if (error == 0 && (error = out.Write(record)) == 0) ++report.framesWritten;
            continue;
        }
        gathered.insert(gathered.end(), record.begin(), record.end());
        ++framesGathered;
        if (gathered.size() >= kGatheredBytes) flush();
    }
    if (error == 0) flush();
    // Asked to stop after the last write: the strip goes back to what it
    // held, as for any stop. Else the frames are committed: a signal from
    // now on stops nothing.
    if (error == 0 && !file::StopOnSignal::Commit()) error = OutputStrip::kStopped;
    if (error != 0) {
        report.outputStatus = FrameStatus::CannotWrite;
        report.outputReason = OutputErrorText(error);
    }
    EndMake(out, report, error != 0);
    return report;
}

}  // namespace kinestrip
