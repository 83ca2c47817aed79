#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "CommandSupport.h"
#include "Commands.h"
#include "kinestrip/Converter.h"

using kinestrip::MakeKinestrip;
using kinestrip::MakeStage;
using kinestrip::StripReport;

int RunMake(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText = "usage: kinestrip make OUT.ks BITMAP.bmp...\n"
                                  "       kinestrip make OUT.ks --sheet SHEET.png --frame WxH [--count N]\n"
                                  "       kinestrip make OUT.ks --sheet SHEET.png --data SHEET.json\n"
                                  "Appends one frame to OUT.ks (created when missing) for each bitmap, in order.\n"
                                  "Every bitmap is checked first: it must convert, and all must have the size of\n"
                                  "the first one and of the frames already in OUT.ks. If any is refused, nothing\n"
                                  "is written and each refused file is named with its reason.\n"
                                  "With --sheet, the frames are cut out of one picture (PNG or bitmap): cells of\n"
                                  "W x H pixels row by row from the top left, all of them or the first N, or the\n"
                                  "rectangles of a JSON description such as kinestrip sheet writes.\n";
    if (AsksForHelp(args) || args.size() < 2) return Usage(io, AsksForHelp(args), kText);
    if (std::find(args.begin(), args.end(), "--sheet") != args.end()) return RunMakeFromSheet(args, io, kText);

    const std::string& output = args[0];
    ProgressLine progress(io, "made");
    const StripReport report = MakeKinestrip(output, args.subspan(1),
                                             [&](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t) {
                                                 if (stage == MakeStage::Writing) progress.Update(done, total);
                                                 return true;
                                             });
    return ReportMade(io, output, report);
}
