#include "Commands.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bmp/BitmapFile.h"
#include "bmp/BitmapWriter.h"
#include "CommandSupport.h"
#include "file/NewFile.h"
#include "file/PosixFile.h"
#include "image/PngWriter.h"
#include "kinestrip/Converter.h"
#include "kinestrip/KinestripReader.h"
#include "kinestrip/WorkSharing.h"

namespace {

// A frame extract writes: its index, its header and where its pixels are.
struct ExtractJob {
    std::size_t index;
    FrameHeader header;
    std::uint64_t blockOffset;
};

// Frames extract takes at a time: enough for every thread to have several
// (their pixels are read by the thread that encodes them, so the window
// holds no pixels).
constexpr std::size_t kExtractWindow = 128;

// The headers extract reads before it writes a frame. A strip that ends among
// them is counted by them (the names' width), so it is not read twice.
class HeadersReadAhead {
public:
    HeadersReadAhead(KinestripReader& reader, std::size_t most) : m_reader(reader) {
        for (Header read{}; m_ahead.size() <= most;) {
            read.step = reader.NextHeader(read.header);
            read.recordOffset = reader.RecordOffset();
            m_ahead.push_back(read);
            if (read.step != KinestripReader::Step::Record) break;
        }
    }

    // The whole records, when the strip ended among the headers read ahead.
    std::optional<std::size_t> Records() const {
        if (m_ahead.back().step == KinestripReader::Step::Record) return std::nullopt;
        return m_ahead.size() - 1;
    }

    // The next header, and the offset of its record.
    KinestripReader::Step Next(FrameHeader& header, std::uint64_t& recordOffset) {
        if (m_next == m_ahead.size()) {
            const KinestripReader::Step step = m_reader.NextHeader(header);
            recordOffset = m_reader.RecordOffset();
            return step;
        }
        const Header& read = m_ahead[m_next++];
        header = read.header;
        recordOffset = read.recordOffset;
        return read.step;
    }

private:
    struct Header {
        KinestripReader::Step step;
        FrameHeader header;
        std::uint64_t recordOffset;
    };
    KinestripReader& m_reader;
    std::vector<Header> m_ahead;
    std::size_t m_next = 0;
};

// The frames extract cannot write, said once for each run of like frames in
// a row: a strip of a million empty records gets one line, not a million.
class SkippedFrames {
public:
    explicit SkippedFrames(const CommandOutput& io) : m_io(io) {}

    void Add(std::size_t index, const FrameHeader& header) {
        if (m_count > 0 && index == m_first + m_count && header.width == m_header.width &&
            header.height == m_header.height && header.bitCount == m_header.bitCount &&
            header.imageSize == m_header.imageSize) {
            ++m_count;
            return;
        }
        Say();
        m_first = index;
        m_header = header;
        m_count = 1;
    }

    // Says the run so far, if any.
    void Say() {
        if (m_count == 1)
            std::fprintf(m_io.err, "kinestrip: frame %zu (%s, %u bits, %u bytes) is not a 24-bit frame; skipped\n",
                         m_first, SizeText(m_header).c_str(), m_header.bitCount, m_header.imageSize);
        else if (m_count > 1)
            std::fprintf(m_io.err,
                         "kinestrip: frames %zu to %zu (%s, %u bits, %u bytes) are not 24-bit frames; skipped\n",
                         m_first, m_first + m_count - 1, SizeText(m_header).c_str(), m_header.bitCount,
                         m_header.imageSize);
        m_count = 0;
    }

private:
    const CommandOutput& m_io;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    FrameHeader m_header;
};

}  // namespace

int RunMake(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText =
        "usage: kinestrip make OUT.ks BITMAP.bmp...\n"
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
    const StripReport report =
        MakeKinestrip(output, args.subspan(1), [&](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t) {
            if (stage == MakeStage::Writing) progress.Update(done, total);
            return true;
        });
    return ReportMade(io, output, report);
}

namespace {

// What breaks players' expectations of a strip: a kind for scripts, where
// (a frame's index or a byte offset) and the words for a person.
struct StripProblem {
    const char* kind;
    std::uint64_t at;
    std::string message;
};

std::vector<StripProblem> ProblemsOf(const KinestripSummary& summary) {
    std::vector<StripProblem> problems;
    if (summary.cutShort)
        problems.push_back({"cutShort", summary.cutAt,
                            "cut short: the record at byte " + std::to_string(summary.cutAt) +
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
        problems.push_back(
            {"unloadableFrame", unloadable->index,
             HasShowableSize(header)
                 ? "frame " + at + " claims a block of " + std::to_string(header.imageSize) + " bytes, its " +
                       SizeText(header) + " pixels take " +
                       std::to_string(bmp::FrameRowBytes(header.width) * FrameRows(header)) + "; players stop at frame " + at
                 : "frame " + at + " is " + SizeText(header) + ", not a picture players can show; players stop at frame " + at});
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
    const KinestripSummary summary = SummariseKinestrip(path, [&](const FrameHeader& header, std::uint64_t offset) {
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
                            {atByte ? "offset" : limit ? "limit" : "frame", problem.at},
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
    constexpr const char* kText =
        "usage: kinestrip info [--json] FILE.ks\n"
        "Lists every frame (index, width, height, bits per pixel, block size) and says\n"
        "plainly when the file breaks what players expect. Exit status 1 then.\n"
        "With --json the same as one JSON object on standard output, for scripts.\n";
    const bool json = !args.empty() && args[0] == "--json";
    if (json) args = args.subspan(1);
    if (AsksForHelp(args) || args.size() != 1) return Usage(io, AsksForHelp(args), kText);

    const std::string& path = args[0];
    if (json) return PrintInfoJson(path, io);
    std::uint64_t index = 0;
    const KinestripSummary summary = SummariseKinestrip(path, [&](const FrameHeader& header, std::uint64_t) {
        std::fprintf(io.out, "frame %ju: %s, %u bits, %u bytes\n", std::uintmax_t(index++), SizeText(header).c_str(),
                     header.bitCount, header.imageSize);
    });
    if (!summary.Readable()) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", path.c_str(), summary.error.c_str());
        return kRefused;
    }
    const std::uintmax_t count = summary.frames;
    if (!summary.first) std::fprintf(io.out, "no frames, %ju bytes\n", std::uintmax_t(summary.fileSize));
    else
        std::fprintf(io.out, "%ju frame%s of %s, %ju bytes\n", count, count == 1 ? "" : "s",
                     SizeText(summary.first->header).c_str(), std::uintmax_t(summary.fileSize));
    const std::vector<StripProblem> problems = ProblemsOf(summary);
    for (const StripProblem& problem : problems) std::fprintf(io.out, "%s\n", problem.message.c_str());
    return problems.empty() ? kDone : kRefused;
}


int RunExtract(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText =
        "usage: kinestrip extract [--png] FILE.ks DIR\n"
        "Writes every frame as a 24-bit bitmap DIR/frame0000.bmp, frame0001.bmp, ...\n"
        "(more digits for more than 10000 frames) with its source's colours and row\n"
        "order, or with --png as a PNG file DIR/frame0000.png, ... DIR is created\n"
        "when missing; existing files are never replaced, and each file is written\n"
        "whole or not at all.\n";
    const bool png = !args.empty() && args[0] == "--png";
    if (png) args = args.subspan(1);
    if (AsksForHelp(args) || args.size() != 2) return Usage(io, AsksForHelp(args), kText);
    const std::string& input = args[0];
    const std::string& folder = args[1];

    int openError = 0;
    const PosixFile pixels = PosixFile::OpenForReading(input, openError);
    KinestripReader reader;
    // The headers are read in order, the pixels side by side, all through one open file.
    if (!pixels.IsOpen() || !reader.Open(PosixFile(::fcntl(pixels.Descriptor(), F_DUPFD_CLOEXEC, 0)))) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(),
                     pixels.IsOpen() ? reader.Error().c_str() : ("cannot open: " + ErrorText(openError)).c_str());
        return kRefused;
    }
    // The number of frames, for the width of the names: counted apart only
    // when there are too many to be named with the fewest digits.
    HeadersReadAhead headers(reader, kFramesNamedWithFewestDigits);
    const std::optional<std::size_t> counted = headers.Records();
    const std::size_t frames = counted ? *counted : std::size_t(SummariseKinestrip(input).frames);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(io.err, "kinestrip: cannot create %s: %s\n", folder.c_str(), ErrorText(errno).c_str());
        return kRefused;
    }
    // Looked up once, not once a frame.
    const PosixFile into = OpenFolderForNewFiles(folder, openError);
    if (!into.IsOpen()) {
        std::fprintf(io.err, "kinestrip: cannot write into %s: %s\n", folder.c_str(), ErrorText(openError).c_str());
        return kRefused;
    }

    // Encoding a frame costs far more than reading its header, so frames are
    // taken a window at a time: their headers in file order, then each frame
    // read, encoded and written by whichever thread is free.
    auto extract = [&](const ExtractJob& job) -> std::string {
        // A bitmap's rows are read straight into the file they go out in,
        // after room for its headers: no second buffer, nothing zeroed first.
        const std::size_t room = png ? 0 : bmp::kBitmap24HeaderBytes;
        const std::size_t size = room + job.header.imageSize;
        const auto storage = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        const std::span<std::uint8_t> file(storage.get(), size);
        const std::span<std::uint8_t> block = file.subspan(room);
        int error = 0;
        const std::int64_t got = pixels.ReadAt(job.blockOffset, block, error);
        if (got < 0 || std::uint64_t(got) != block.size())
            return input + ": " + (got < 0 ? "cannot read: " + ErrorText(error) : "cut short while reading");
        const std::string name = FrameFileName(job.index, frames, png ? ".png" : ".bmp");
        const std::string path = PathInFolder(folder, name);
        std::optional<std::vector<std::uint8_t>> encoded;
        if (png) {
            std::string encodeError;
            encoded = image::EncodeFramePng(job.header.width, job.header.height, block, encodeError);
            if (!encoded) return "cannot write " + path + ": " + encodeError;
        } else {
            bmp::TurnIntoBitmap24(job.header.width, job.header.height, file);
        }
        // Whole or not at all, under a name that was free: an interrupted
        // extract leaves no frame cut short under a frame's name.
        const std::span<const std::uint8_t> bytes = encoded ? std::span<const std::uint8_t>(*encoded) : file;
        error = WriteNewFileIn(into, name, 0666, ExistingFile::Keep,
                               [&](int descriptor) { return WriteAll(descriptor, bytes); });
        return error ? "cannot write " + path + ": " + ErrorText(error) : std::string();
    };

    int status = kDone;
    ProgressLine progress(io, "extracted");
    SkippedFrames skipped(io);
    std::vector<ExtractJob> window;
    std::string endOfRecords;  // why the records end before the file does
    FrameHeader header;
    std::uint64_t recordOffset = 0;
    bool ended = false;
    for (std::size_t index = 0; !ended;) {
        window.clear();
        while (window.size() < kExtractWindow) {
            const KinestripReader::Step step = headers.Next(header, recordOffset);
            if (step == KinestripReader::Step::End) {
                ended = true;
                break;
            }
            if (step != KinestripReader::Step::Record) {
                endOfRecords = input + ": " +
                               (step == KinestripReader::Step::CutShort ? std::string("cut short") : reader.Error()) +
                               " at byte " + std::to_string(recordOffset);
                ended = true;
                break;
            }
            if (!Is24BitFrame(header)) {
                skipped.Add(index++, header);
                status = kRefused;
                continue;
            }
            skipped.Say();
            window.push_back({index++, header, recordOffset + kFrameHeaderBytes});
        }
        std::vector<std::string> failures(window.size());
        ShareWork(window.size(), [&](std::size_t i) { failures[i] = extract(window[i]); });
        for (const std::string& failure : failures) {
            if (failure.empty()) continue;
            skipped.Say();
            std::fprintf(io.err, "kinestrip: %s\n", failure.c_str());
            return kRefused;
        }
        if (!window.empty()) {
            // Records of one strip share a size, so the first tells how many there are.
            const std::size_t estimate = std::size_t(reader.FileSize() / (kFrameHeaderBytes + window[0].header.imageSize));
            progress.Update(index, std::max(estimate, index));
        }
    }
    skipped.Say();
    if (!endOfRecords.empty()) {
        std::fprintf(io.err, "kinestrip: %s\n", endOfRecords.c_str());
        return kRefused;
    }
    return status;
}
