#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

#include "CommandSupport.h"
#include "Commands.h"
#include "UsageErrors.h"
#include "image/ImageFile.h"
#include "kinestrip/Converter.h"

using kinestrip::MakeKinestrip;
using kinestrip::MakeStage;
using kinestrip::StripReport;

namespace {

// The pictures to make frames of: each file as given, in the order given (a
// script's order is kept), and for a folder every bitmap and PNG directly
// in it, in natural order as the editor adds them (walk2 before walk10).
std::vector<std::string> PicturesGiven(std::span<const std::string> args) {
    std::vector<std::string> pictures;
    for (const std::string& arg : args) {
        std::error_code error;
        if (!std::filesystem::is_directory(arg, error)) {
            pictures.push_back(arg);
            continue;
        }
        const std::vector<std::string> inFolder = image::PicturesInFolder(arg);
        pictures.insert(pictures.end(), inFolder.begin(), inFolder.end());
    }
    return pictures;
}

}  // namespace

int RunMake(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText = "usage: kinestrip make OUT.ks PICTURE|FOLDER...\n"
                                  "       kinestrip make OUT.ks --sheet SHEET.png --frame WxH [--count N]\n"
                                  "       kinestrip make OUT.ks --sheet SHEET.png --data SHEET.json\n"
                                  "Appends one frame to OUT.ks (created when missing) for each picture (bitmap or\n"
                                  "PNG), in the order given; a FOLDER gives every picture directly in it, in\n"
                                  "natural order (walk2 before walk10).\n"
                                  "Every bitmap is checked first: it must convert, and all must have the size of\n"
                                  "the first one and of the frames already in OUT.ks. If any is refused, nothing\n"
                                  "is written and each refused file is named with its reason.\n"
                                  "With --sheet, the frames are cut out of one picture (PNG or bitmap): cells of\n"
                                  "W x H pixels row by row from the top left, all of them or the first N, or the\n"
                                  "rectangles of a JSON description such as kinestrip sheet writes (a frame\n"
                                  "trimmed in a packed sheet comes back whole, black around it). Without N,\n"
                                  "wholly black cells at the end are refused unless SHEET.json lies beside the\n"
                                  "sheet and lists the grid's first cells: then it counts the frames. The count\n"
                                  "taken is printed.\n";
    if (AsksForHelp(args)) return Usage(io, true, kText);
    if (args.size() < 2) return WrongArguments(io, args, {"--sheet"}, "OUT.ks and at least one picture", kText);
    if (std::find(args.begin(), args.end(), "--sheet") != args.end()) return RunMakeFromSheet(args, io, kText);

    const std::string& output = args[0];
    const std::vector<std::string> pictures = PicturesGiven(args.subspan(1));
    if (pictures.empty()) {
        std::fprintf(io.err, "kinestrip: no bitmap or PNG file in %s; nothing was written to %s\n",
                     args.size() == 2 ? args[1].c_str() : "the folders given", output.c_str());
        return kRefused;
    }
    ProgressLine progress(io, "made");
    const StripReport report =
        MakeKinestrip(output, pictures, [&](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t) {
            if (stage == MakeStage::Writing) progress.Update(done, total);
            return true;
        });
    progress.Clear();
    const int status = ReportMade(io, output, report);
    if (status == kDone) WarnOfFramesPastPlayers(io, output);
    return status;
}
