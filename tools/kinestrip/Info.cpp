#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandSupport.h"
#include "Commands.h"
#include "UsageErrors.h"
#include "bmp/BitmapFile.h"
#include "file/PosixFile.h"
#include "kinestrip/StripIndex.h"
#include "kinestrip/WorkSharing.h"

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
    std::string text(1, '\t');  // appended, not added up: GCC 12 misreads "\t" + text as overlapping copies
    text += JsonText(key, 0);
    text += ": ";
    return text += JsonText(value, 1);
}

// Standard output gathered into large writes: a listing of many frames costs
// a call of fwrite a few dozen kilobytes, not a formatted print a line.
class ListingOutput {
public:
    explicit ListingOutput(std::FILE* out) : m_out(out) { m_text.reserve(kBytesAWrite + kBytesAWrite / 4); }
    ~ListingOutput() { Write(); }
    ListingOutput(const ListingOutput&) = delete;
    ListingOutput& operator=(const ListingOutput&) = delete;

    void Add(std::string_view text) {
        m_text.append(text);
        if (m_text.size() >= kBytesAWrite) Write();
    }
    void AddNumber(std::uint64_t number) {
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
        Add(std::string_view(digits, std::size_t(end - digits)));
    }
    // Hands what was added to the stream, before anything is printed to it past this listing.
    void Write() {
        std::fwrite(m_text.data(), 1, m_text.size(), m_out);
        m_text.clear();
    }

private:
    static constexpr std::size_t kBytesAWrite = std::size_t{64} << 10;
    std::FILE* m_out;
    std::string m_text;
};

// The frames of info --json, dumped by nlohmann-json a slice at a time on
// helper threads while the walk goes on, their texts written in order: the
// dump is most of what a frame costs. Each dumping thread keeps its objects
// and sets their members in place, so a frame costs its dump and no
// allocation. A slice is dumped inside a second array, so that its objects
// come out at the depth of the document's frames (two tabs in); the lines of
// the two arrays are then left out.
class JsonFrames {
public:
    explicit JsonFrames(ListingOutput& out) : m_out(out) {
        const std::size_t processors = kinestrip::UsableProcessors();
        const std::size_t wanted = std::min(kMostDumpers, processors > 1 ? processors - 1 : 0);
        try {
            while (m_dumpers.size() < wanted) m_dumpers.emplace_back([this] { Dumper(); });
        } catch (const std::system_error&) {
            // the dumpers started so far, or this thread alone, dump the frames
        }
    }
    ~JsonFrames() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
    }
    JsonFrames(const JsonFrames&) = delete;
    JsonFrames& operator=(const JsonFrames&) = delete;

    void Add(std::uint64_t index, const FrameHeader& header, std::uint64_t offset) {
        if (m_slices.empty() || m_slices.back().frames.size() == kFramesASlice) {
            if (!m_slices.empty()) Hand(m_slices.back());
            if (m_slices.size() == kSlicesInFlight) WriteFirst();
            m_slices.emplace_back().frames.reserve(kFramesASlice);
        }
        m_slices.back().frames.push_back({index, header, offset});
    }
    // Writes every frame added, in order.
    void Write() {
        if (!m_slices.empty() && !m_slices.back().handed) Hand(m_slices.back());
        while (!m_slices.empty()) WriteFirst();
    }

private:
    static constexpr std::size_t kMostDumpers = 3;
    static constexpr std::size_t kFramesASlice = 256;
    static constexpr std::size_t kSlicesInFlight = 12;
    struct Frame {
        std::uint64_t index;
        FrameHeader header;
        std::uint64_t offset;
    };
    struct Slice {
        std::vector<Frame> frames;
        bool handed = false;
        bool dumped = false;
        std::string text;
        std::exception_ptr failure;
    };

    // nest holds [[frame, ...]]: the objects kept from one slice to the next.
    static void Dump(Slice& slice, nlohmann::ordered_json& nest) {
        if (nest.is_null()) nest = nlohmann::ordered_json::array({nlohmann::ordered_json::array()});
        auto& objects = nest[0].get_ref<nlohmann::ordered_json::array_t&>();
        objects.resize(std::min(objects.size(), slice.frames.size()));
        for (std::size_t at = 0; at < slice.frames.size(); ++at) {
            if (at == objects.size())
                objects.push_back(
                    {{"index", 0}, {"width", 0}, {"height", 0}, {"bitsPerPixel", 0}, {"blockBytes", 0}, {"offset", 0}});
            const Frame& frame = slice.frames[at];
            auto member = objects[at].begin();  // in the order just above
            *member++ = frame.index;
            *member++ = frame.header.width;
            *member++ = frame.header.height;
            *member++ = frame.header.bitCount;
            *member++ = frame.header.imageSize;
            *member = frame.offset;
        }
        slice.text = nest.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    }

    void Dumper() {
        nlohmann::ordered_json nest;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping) return;
            Slice& slice = *m_waiting.front();
            m_waiting.pop_front();
            lock.unlock();
            try {
                Dump(slice, nest);
            } catch (...) {
                slice.failure = std::current_exception();
            }
            lock.lock();
            slice.dumped = true;
            m_changed.notify_all();
        }
    }

    // Gives a full slice, or the last one, to the dumpers, or dumps it here without them.
    void Hand(Slice& slice) {
        slice.handed = true;
        if (m_dumpers.empty()) {
            Dump(slice, m_nest);
            slice.dumped = true;
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_waiting.push_back(&slice);
        }
        m_changed.notify_all();
    }

    void WriteFirst() {
        Slice& slice = m_slices.front();
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return slice.dumped; });
        }
        if (slice.failure) std::rethrow_exception(slice.failure);
        constexpr std::string_view kOpened = "[\n\t[", kClosed = "\n\t]\n]";
        if (m_written) m_out.Add(",");
        m_out.Add(
            std::string_view(slice.text).substr(kOpened.size(), slice.text.size() - kOpened.size() - kClosed.size()));
        m_written = true;
        m_slices.pop_front();
    }

    ListingOutput& m_out;
    std::deque<Slice> m_slices;  // in order, the last being filled; a deque keeps the others in place
    bool m_written = false;
    nlohmann::ordered_json m_nest;  // this thread's, without dumpers
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Slice*> m_waiting;  // handed, not yet taken by a dumper
    bool m_stopping = false;
    std::vector<std::jthread> m_dumpers;  // last: stopped before the rest goes
};

// info --json: what info says, as one JSON object. The frames are written a
// few hundred at a time as the walk finds them, so memory stays flat however
// many the file holds; the object is opened with the first frame, so a file that
// cannot be opened writes nothing to standard output, and one that fails
// part way still ends in a whole document, with the error in it.
int PrintInfoJson(const std::string& path, const CommandOutput& io) {
    ListingOutput out(io.out);
    JsonFrames frames(out);
    bool opened = false;
    std::uint64_t index = 0;
    auto open = [&] {
        if (opened) return;
        opened = true;
        out.Add("{\n" + MemberText("file", path) + ",\n\t\"frames\": [");
    };
    const StripIndex summary =
        IndexStrip(path, {.startsKept = 0, .each = [&](const FrameHeader& header, std::uint64_t offset) {
                              open();
                              frames.Add(index++, header, offset);
                          }});
    frames.Write();
    if (!summary.Readable()) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", path.c_str(), summary.error.c_str());
        if (opened) out.Add("\n\t],\n" + MemberText("error", summary.error) + "\n}\n");
        return kRefused;
    }
    open();
    out.Add(index == 0 ? "],\n" : "\n\t],\n");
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
    out.Add(MemberText("bytes", summary.fileSize) + ",\n");
    if (summary.first) {
        const nlohmann::ordered_json size = {{"width", summary.first->header.width},
                                             {"height", summary.first->header.height}};
        out.Add(MemberText("frameSize", size) + ",\n");
    }
    // "loadable": players load every frame. "sound" said the same and goes
    // after this version.
    out.Add(MemberText("problems", problems) + ",\n" + MemberText("loadable", found.empty()) + ",\n" +
            MemberText("sound", found.empty()) + "\n}\n");
    return found.empty() ? kDone : kRefused;
}

// info: one line a frame, then the strip in words.
int PrintInfo(const std::string& path, const CommandOutput& io) {
    ListingOutput out(io.out);
    std::uint64_t index = 0;
    const StripIndex summary =
        IndexStrip(path, {.startsKept = 0, .each = [&](const FrameHeader& header, std::uint64_t) {
                              out.Add("frame ");
                              out.AddNumber(index++);
                              out.Add(": ");
                              out.Add(SizeText(header));
                              out.Add(", ");
                              out.AddNumber(header.bitCount);
                              out.Add(" bits, ");
                              out.AddNumber(header.imageSize);
                              out.Add(" bytes\n");
                          }});
    out.Write();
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