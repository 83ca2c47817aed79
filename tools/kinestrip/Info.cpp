#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandSupport.h"
#include "Commands.h"
#include "bmp/BitmapFile.h"
#include "kinestrip/StripIndex.h"

using kinestrip::FrameHeader;
using kinestrip::FrameRows;
using kinestrip::HasShowableSize;
using kinestrip::IndexStrip;
using kinestrip::StripIndex;
using kinestrip::kMaxFrames;

namespace {

// What breaks players' expectations of a strip: a kind for scripts, where
// (a frame's index or a byte offset) and the words for a person.
struct StripProblem {
    const char* kind;
    std::uint64_t at;
    std::string message;
};

std::vector<StripProblem> ProblemsOf(const StripIndex& summary) {
    std::vector<StripProblem> problems;
    if (!summary.WellFormed())
        problems.push_back({"cutShort", summary.wholeLength,
                            "cut short: the record at byte " + std::to_string(summary.wholeLength) +
                                " runs past the end of the file"});
    if (const auto& other = summary.otherSize) {
        const std::string at = std::to_string(other->index);
        problems.push_back({"differentSizes", other->index,
                            "frames of different sizes: frame " + at + " is " + SizeText(other->header) +
                                ", frame 0 is " + SizeText(summary.first->header) + "; players stop at frame " + at});
    }
    if (const auto& unloadable = summary.unloadable) {
        const FrameHeader& header = unloadable->header;
        const std::string at = std::to_string(unloadable->index);
        problems.push_back({"unloadableFrame", unloadable->index,
                            HasShowableSize(header)
                                ? "frame " + at + " claims a block of " + std::to_string(header.imageSize) +
                                      " bytes, its " + SizeText(header) + " pixels take " +
                                      std::to_string(bmp::FrameRowBytes(header.width) * FrameRows(header)) +
                                      "; players stop at frame " + at
                                : "frame " + at + " is " + SizeText(header) +
                                      ", not a picture players can show; players stop at frame " + at});
    }
    if (summary.frames > kMaxFrames)
        problems.push_back({"tooManyFrames", kMaxFrames,
                            "more than " + std::to_string(kMaxFrames) + " frames: players load only the first " +
                                std::to_string(kMaxFrames)});
    return problems;
}

// info --json: what info says, as one JSON object.
int PrintInfoJson(const std::string& path, const CommandOutput& io) {
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    const StripIndex summary = IndexStrip(path, 0, [&](const FrameHeader& header, std::uint64_t offset) {
        frames.push_back({{"index", frames.size()},
                          {"width", header.width},
                          {"height", header.height},
                          {"bitsPerPixel", header.bitCount},
                          {"blockBytes", header.imageSize},
                          {"offset", offset}});
    });
    if (!summary.Readable()) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", path.c_str(), summary.error.c_str());
        return kRefused;
    }
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    const std::vector<StripProblem> found = ProblemsOf(summary);
    for (const StripProblem& problem : found) {
        const bool atByte = std::string_view(problem.kind) == "cutShort";
        const bool limit = std::string_view(problem.kind) == "tooManyFrames";
        problems.push_back({{"kind", problem.kind},
                            {atByte  ? "offset"
                             : limit ? "limit"
                                     : "frame",
                             problem.at},
                            {"message", problem.message}});
    }
    nlohmann::ordered_json info = {{"file", path}, {"bytes", summary.fileSize}, {"frames", std::move(frames)}};
    if (summary.first)
        info["frameSize"] = {{"width", summary.first->header.width}, {"height", summary.first->header.height}};
    info["problems"] = std::move(problems);
    info["sound"] = found.empty();
    // A path that is not UTF-8 is kept readable rather than refused.
    const std::string text = info.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(io.out, "%s\n", text.c_str());
    return found.empty() ? kDone : kRefused;
}

}  // namespace

int RunInfo(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText = "usage: kinestrip info [--json] FILE.ks\n"
                                  "Lists every frame (index, width, height, bits per pixel, block size) and says\n"
                                  "plainly when the file breaks what players expect. Exit status 1 then.\n"
                                  "With --json the same as one JSON object on standard output, for scripts.\n";
    const bool json = !args.empty() && args[0] == "--json";
    if (json) args = args.subspan(1);
    if (AsksForHelp(args) || args.size() != 1) return Usage(io, AsksForHelp(args), kText);

    const std::string& path = args[0];
    if (json) return PrintInfoJson(path, io);
    std::uint64_t index = 0;
    const StripIndex summary = IndexStrip(path, 0, [&](const FrameHeader& header, std::uint64_t) {
        std::fprintf(io.out, "frame %ju: %s, %u bits, %u bytes\n", std::uintmax_t(index++), SizeText(header).c_str(),
                     header.bitCount, header.imageSize);
    });
    if (!summary.Readable()) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", path.c_str(), summary.error.c_str());
        return kRefused;
    }
    const std::uintmax_t count = summary.frames;
    if (!summary.first)
        std::fprintf(io.out, "no frames, %ju bytes\n", std::uintmax_t(summary.fileSize));
    else
        std::fprintf(io.out, "%ju frame%s of %s, %ju bytes\n", count, count == 1 ? "" : "s",
                     SizeText(summary.first->header).c_str(), std::uintmax_t(summary.fileSize));
    const std::vector<StripProblem> problems = ProblemsOf(summary);
    for (const StripProblem& problem : problems) std::fprintf(io.out, "%s\n", problem.message.c_str());
    return problems.empty() ? kDone : kRefused;
}
