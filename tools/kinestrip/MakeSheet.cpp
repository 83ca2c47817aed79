// kinestrip make --sheet: a sprite sheet cut into frames and appended to a
// strip, the way back from kinestrip sheet.
#include <cstdio>
#include <optional>
#include <vector>

#include "CommandSupport.h"
#include "SheetData.h"
#include "image/ImageFile.h"
#include "kinestrip/SheetFrames.h"

using kinestrip::AppendSheetFrames;
using kinestrip::SheetRect;

namespace {

// "64x32" as a width and a height, each 1 to bmp::kMaxDimension.
bool ParseFrameSize(const std::string& text, long& width, long& height) {
    const std::size_t cross = text.find('x');
    return cross != std::string::npos && ParseBounded(text.substr(0, cross), 1, bmp::kMaxDimension, width) &&
           ParseBounded(text.substr(cross + 1), 1, bmp::kMaxDimension, height);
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
    if (sheetPath.empty() || byGrid == !dataPath.empty() || (countGiven && !byGrid) ||
        (byGrid && !ParseFrameSize(frameText, frameWidth, frameHeight)) ||
        (countGiven && !ParseBounded(countText, 1, long(bmp::kMaxDimension) * bmp::kMaxDimension, count)))
        return Usage(io, false, text);

    auto refuse = [&](const std::string& what, const std::string& why) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", what.c_str(), why.c_str());
        std::fprintf(io.err, "kinestrip: nothing was written to %s\n", output.c_str());
        return kRefused;
    };
    decoding::Problem problem;
    const std::optional<image::Picture> sheet = image::ReadImageFile(sheetPath, problem);
    if (!sheet) return refuse(sheetPath, problem.reason);
    std::vector<SheetRect> rects;
    std::string refusal;
    if (byGrid) {
        const long columns = sheet->width / frameWidth, rows = sheet->rows() / frameHeight;
        if (sheet->width % frameWidth != 0 || sheet->rows() % frameHeight != 0) {
            refusal = "the sheet of " + std::to_string(sheet->width) + " x " + std::to_string(sheet->rows()) +
                      " is not a whole number of frames of " + frameText;
        } else if (countGiven && count > columns * rows) {
            refusal = "the sheet holds " + std::to_string(columns * rows) + " frames of " + frameText + ", not " +
                      countText;
        } else {
            const long cells = countGiven ? count : columns * rows;
            for (long i = 0; i < cells; ++i)
                rects.push_back({i % columns * frameWidth, i / columns * frameHeight, frameWidth, frameHeight});
        }
    } else {
        std::string error;
        std::optional<std::vector<SheetRect>> parsed = ReadSheetJson(dataPath, error);
        if (!parsed) return refuse(dataPath, error);
        rects = std::move(*parsed);
        if (rects.empty()) refusal = "its description " + dataPath + " lists no frames";
    }
    if (!refusal.empty()) return refuse(sheetPath, refusal);
    return ReportMade(io, output, AppendSheetFrames(output, sheetPath, *sheet, rects));
}
