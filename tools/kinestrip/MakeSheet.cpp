// kinestrip make --sheet: a sprite sheet cut into frames and appended to a
// strip, the way back from kinestrip sheet.
#include <cstdio>
#include <optional>
#include <vector>

#include "CommandSupport.h"
#include "SheetData.h"
#include "file/PosixFile.h"
#include "image/ImageFile.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/SheetFrames.h"
#include "decoding/SizeText.h"

using file::ErrorText;
using file::PosixFile;
using kinestrip::AppendSheetFrames;
using kinestrip::SheetRect;

namespace {

// Descriptions larger than this are not sheet descriptions.
constexpr std::int64_t kMaxJsonBytes = std::int64_t{64} << 20;

// "64x32" as a width and a height, each 1 to bmp::kMaxDimension.
bool ParseFrameSize(const std::string& text, long& width, long& height) {
    const std::size_t cross = text.find('x');
    return cross != std::string::npos && ParseBounded(text.substr(0, cross), 1, bmp::kMaxDimension, width) &&
           ParseBounded(text.substr(cross + 1), 1, bmp::kMaxDimension, height);
}

std::optional<std::string> ReadText(const std::string& path, std::string& error) {
    int code = 0;
    const PosixFile file = PosixFile::OpenForReading(path, code);
    const std::int64_t size = file.IsOpen() ? file.Size(code) : -1;
    if (size < 0) {
        error = "cannot open: " + ErrorText(code);
        return std::nullopt;
    }
    if (size > kMaxJsonBytes) {
        error = "larger than a sheet's description (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    std::string text(std::size_t(size), '\0');
    const std::int64_t got =
        file.ReadAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()), code);
    if (got != size) {
        error = got < 0 ? "cannot read: " + ErrorText(code) : "cut short while reading";
        return std::nullopt;
    }
    return text;
}

// Players load only the first kMaxFrames frames of a strip: a sheet that
// takes a strip past them is told so, since its frames are still written.
void WarnOfFramesPastPlayers(const CommandOutput& io, const std::string& output, const kinestrip::StripReport& report,
                             const SheetRect& frame) {
    const std::uint64_t recordBytes =
        kinestrip::kFrameHeaderBytes + bmp::FrameRowBytes(std::int32_t(frame.width)) * std::uint64_t(frame.height);
    const std::uint64_t frames = report.lengthBefore / recordBytes + report.framesWritten;
    if (frames <= kinestrip::kMaxFrames) return;
    std::fprintf(io.err, "kinestrip: warning: %s now holds %ju frames; players load only the first %u\n",
                 output.c_str(), std::uintmax_t(frames), kinestrip::kMaxFrames);
}

}  // namespace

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
        if (!value || i + 1 == args.size() || !value->empty()) return Usage(io, false, text);
        countGiven |= value == &countText;
        *value = args[++i];
    }
    long frameWidth = 0, frameHeight = 0, count = 0;
    const bool byGrid = !frameText.empty();
    if (sheetPath.empty() || byGrid == !dataPath.empty() || (countGiven && !byGrid)) return Usage(io, false, text);
    if (byGrid && !ParseFrameSize(frameText, frameWidth, frameHeight)) {
        std::fprintf(io.err, "kinestrip: the frame size '%s' is not WxH with each from 1 to %d\n", frameText.c_str(),
                     bmp::kMaxDimension);
        return kUsage;
    }
    constexpr long kMostCells = long(bmp::kMaxDimension) * bmp::kMaxDimension;
    if (countGiven && !ParseBounded(countText, 1, kMostCells, count)) {
        std::fprintf(io.err, "kinestrip: the count '%s' is not a number from 1 to %ld\n", countText.c_str(), kMostCells);
        return kUsage;
    }

    auto refuse = [&](const std::string& what, const std::string& why) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", what.c_str(), why.c_str());
        std::fprintf(io.err, "kinestrip: nothing was written to %s\n", output.c_str());
        return kRefused;
    };
    decoding::Problem problem;
    const std::optional<image::Picture> sheet = image::ReadImageFile(sheetPath, problem);
    if (!sheet) return refuse(sheetPath, problem.reason);
    std::vector<SheetRect> rects;  // of a description; a grid's cells are walked, not held
    std::size_t cells = 0;
    std::string refusal;
    const long columns = byGrid ? sheet->width / frameWidth : 0;
    if (byGrid) {
        const long rows = sheet->rows() / frameHeight;
        if (sheet->width % frameWidth != 0 || sheet->rows() % frameHeight != 0) {
            refusal = "the sheet of " + decoding::SizeText(sheet->width, sheet->rows()) +
                      " is not a whole number of frames of " + frameText;
        } else if (countGiven && count > columns * rows) {
            refusal = "the sheet holds " + std::to_string(columns * rows) + " frames of " + frameText + ", not " +
                      countText;
        } else {
            cells = std::size_t(countGiven ? count : columns * rows);
        }
    } else {
        std::string error;
        const std::optional<std::string> json = ReadText(dataPath, error);
        std::optional<std::vector<SheetRect>> parsed;
        if (json) parsed = ParseSheetJson(*json, error);
        if (!parsed) return refuse(dataPath, error);
        rects = std::move(*parsed);
        cells = rects.size();
        if (rects.empty()) refusal = "its description " + dataPath + " lists no frames";
    }
    if (!refusal.empty()) return refuse(sheetPath, refusal);
    const kinestrip::SheetRectAt rectAt = [&](std::size_t i) -> SheetRect {
        if (!byGrid) return rects[i];
        const std::int64_t at = std::int64_t(i);
        return {at % columns * frameWidth, at / columns * frameHeight, frameWidth, frameHeight};
    };
    const kinestrip::StripReport report = AppendSheetFrames(output, sheetPath, *sheet, cells, rectAt);
    const int status = ReportMade(io, output, report);
    if (status == kDone) WarnOfFramesPastPlayers(io, output, report, rectAt(0));
    return status;
}
