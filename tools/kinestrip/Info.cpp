#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandSupport.h"
#include "Commands.h"
#include "UsageErrors.h"
#include "bmp/BitmapFile.h"
#include "file/PosixFile.h"
#include "kinestrip/StripIndex.h"

using kinestrip::FrameHeader;
using kinestrip::FrameRows;
using kinestrip::HasShowableSize;
using kinestrip::IndexStrip;
using kinestrip::kMaxFrames;
using kinestrip::StripIndex;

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

// The value as info --json writes it at `depth` tabs in: a tab an indent, and
// a name that is not UTF-8 kept readable rather than refused.
std::string JsonText(const nlohmann::ordered_json& value, int depth) {
    std::string text = value.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        text.insert(at + 1, std::size_t(depth), '\t');
    return text;
}

// A member of the top-level object, at its indent.
std::string MemberText(const char* key, const nlohmann::ordered_json& value) {
    return "\t" + JsonText(key, 0) + ": " + JsonText(value, 1);
}

// info --json: what info says, as one JSON object. The frames are written
// one by one as the walk finds them, so memory stays flat however many the
// file holds; the object is opened with the first frame, so a file that
// cannot be opened writes nothing to standard output, and one that fails
// part way still ends in a whole document, with the error in it.
int PrintInfoJson(const std::string& path, const CommandOutput& io) {
    bool opened = false;
    std::uint64_t index = 0;
    auto open = [&] {
        if (opened) return;
        opened = true;
        std::fprintf(io.out, "{\n%s,\n\t\"frames\": [", MemberText("file", path).c_str());
    };
    const StripIndex summary =
        IndexStrip(path, {.startsKept = 0, .each = [&](const FrameHeader& header, std::uint64_t offset) {
                              open();
                              const nlohmann::ordered_json frame = {{"index", index},
                                                                    {"width", header.width},
                                                                    {"height", header.height},
                                                                    {"bitsPerPixel", header.bitCount},
                                                                    {"blockBytes", header.imageSize},
                                                                    {"offset", offset}};
                              std::fprintf(io.out, "%s\n\t\t%s", index++ == 0 ? "" : ",", JsonText(frame, 2).c_str());
                          }});
    if (!summary.Readable()) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", path.c_str(), summary.error.c_str());
        if (opened) std::fprintf(io.out, "\n\t],\n%s\n}\n", MemberText("error", summary.error).c_str());
        return kRefused;
    }
    open();
    std::fputs(index == 0 ? "],\n" : "\n\t],\n", io.out);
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
    std::fprintf(io.out, "%s,\n", MemberText("bytes", summary.fileSize).c_str());
    if (summary.first) {
        const nlohmann::ordered_json size = {{"width", summary.first->header.width},
                                             {"height", summary.first->header.height}};
        std::fprintf(io.out, "%s,\n", MemberText("frameSize", size).c_str());
    }
    // "loadable": players load every frame. "sound" said the same and goes
    // after this version.
    std::fprintf(io.out, "%s,\n%s,\n%s\n}\n", MemberText("problems", problems).c_str(),
                 MemberText("loadable", found.empty()).c_str(), MemberText("sound", found.empty()).c_str());
    return found.empty() ? kDone : kRefused;
}

// info: one line a frame, then the strip in words.
int PrintInfo(const std::string& path, const CommandOutput& io) {
    std::uint64_t index = 0;
    const StripIndex summary =
        IndexStrip(path, {.startsKept = 0, .each = [&](const FrameHeader& header, std::uint64_t) {
                              std::fprintf(io.out, "frame %ju: %s, %u bits, %u bytes\n", std::uintmax_t(index++),
                                           SizeText(header).c_str(), header.bitCount, header.imageSize);
                          }});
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

}  // namespace

int RunInfo(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText = "usage: kinestrip info [--json] FILE.ks\n"
                                  "Lists every frame (index, width, height, bits per pixel, block size) and says\n"
                                  "plainly when the file breaks what players expect. Exit status 1 then.\n"
                                  "With --json the same as one JSON object on standard output, for scripts.\n";
    const bool json = !args.empty() && args[0] == "--json";
    if (json) args = args.subspan(1);
    if (AsksForHelp(args)) return Usage(io, true, kText);
    if (args.size() != 1) return WrongArguments(io, args, {"--json"}, "FILE.ks", kText);

    const int status = json ? PrintInfoJson(args[0], io) : PrintInfo(args[0], io);
    // A listing cut short by a full disk is no listing: said, not taken for one.
    if (std::fflush(io.out) != 0 || std::ferror(io.out)) {
        std::fprintf(io.err, "kinestrip: cannot write standard output: %s\n", file::ErrorText(errno).c_str());
        return kRefused;
    }
    return status;
}