#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CommandSupport.h"
#include "Commands.h"
#include "UsageErrors.h"
#include "image/ImageFile.h"
#include "kinestrip/Converter.h"

using kinestrip::ConvertProgress;
using kinestrip::MakeKinestrip;
using kinestrip::MakeKinestripOfArguments;
using kinestrip::MakeStage;
using kinestrip::StripReport;

namespace {

// The pictures to make frames of: each file as given, in the order given (a
// script's order is kept), and for a folder every bitmap and PNG directly
// in it, in natural order as the editor adds them (walk2 before walk10).
// Nothing when no folder is among the paths: they are the list as given.
std::optional<std::vector<std::string>> PicturesInFolders(std::span<char* const> args) {
    std::optional<std::vector<std::string>> pictures;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::error_code error;
        if (!std::filesystem::is_directory(args[i], error)) {
            if (pictures) pictures->push_back(args[i]);
            continue;
        }
        if (!pictures) pictures.emplace(args.begin(), args.begin() + std::ptrdiff_t(i));
        const std::vector<std::string> inFolder = image::PicturesInFolder(args[i]);
        pictures->insert(pictures->end(), inFolder.begin(), inFolder.end());
    }
    return pictures;
}

// Up to this many paths are each asked first whether it names a folder: the
// lookups cost little beside a make's start. Past it they are taken as files,
// as most are, and asked only when the make refused one, which it does to a
// folder before it writes anything: a path's lookup costs about as much as
// reading a small frame.
constexpr std::size_t kPathsAskedFirst = 64;

// Says what the make did, and warns of frames past what players load.
int Made(const CommandOutput& io, const std::string& output, ProgressLine& progress, const StripReport& report) {
    progress.Clear();
    const int status = ReportMade(io, output, report);
    if (status == kDone) WarnOfFramesPastPlayers(io, output, report);
    return status;
}

// Whether the arguments are an output and pictures, not a call for help, a
// sheet or too few.
bool ArePictures(std::span<char* const> arguments) {
    const auto special = [](std::string_view arg) { return arg == "--help" || arg == "-h" || arg == "--sheet"; };
    return arguments.size() >= 2 && std::none_of(arguments.begin(), arguments.end(), special);
}

}  // namespace

int RunMake(std::span<char* const> arguments, const CommandOutput& io) {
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
    if (!ArePictures(arguments)) {
        const std::vector<std::string> args(arguments.begin(), arguments.end());
        if (AsksForHelp(args)) return Usage(io, true, kText);
        if (args.size() < 2) return WrongArguments(io, args, {"--sheet"}, "OUT.ks and at least one picture", kText);
        return RunMakeFromSheet(args, io, kText);
    }

    const std::string output = arguments[0];
    const std::span<char* const> given = arguments.subspan(1);
    ProgressLine progress(io, "made");
    const ConvertProgress shown = [&](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t) {
        if (stage == MakeStage::Writing) progress.Update(done, total);
        return true;
    };
    std::optional<StripReport> asFiles;
    if (given.size() > kPathsAskedFirst) {
        asFiles = MakeKinestripOfArguments(output, given, shown);
        if (asFiles->Succeeded()) return Made(io, output, progress, *asFiles);
    }
    const std::optional<std::vector<std::string>> inFolders = PicturesInFolders(given);
    if (!inFolders && asFiles) return Made(io, output, progress, *asFiles);
    if (inFolders && inFolders->empty()) {
        std::fprintf(io.err, "kinestrip: no bitmap or PNG file in %s; nothing was written to %s\n",
                     given.size() == 1 ? given[0] : "the folders given", output.c_str());
        return kRefused;
    }
    return Made(io, output, progress,
                inFolders ? MakeKinestrip(output, *inFolders, shown) : MakeKinestripOfArguments(output, given, shown));
}
