#include "Commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bmp/BitmapFile.h"
#include "bmp/BitmapWriter.h"
#include "file/NewFile.h"
#include "file/PosixFile.h"
#include "kinestrip/Converter.h"
#include "kinestrip/KinestripReader.h"

namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

bool AsksForHelp(std::span<const std::string> args) {
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") return true;
    return false;
}

int Usage(const CommandOutput& io, bool asked, const char* text) {
    std::fputs(text, asked ? io.out : io.err);
    return asked ? kDone : kUsage;
}

// "12/300 frames" on one line that rewrites itself, for jobs long enough to
// leave the user wondering; silent when stderr is not a terminal.
class ProgressLine {
public:
    ProgressLine(const CommandOutput& io, const char* verb) : m_io(io), m_verb(verb) {}
    ~ProgressLine() {
        if (m_shown) std::fputs("\r\033[K", m_io.err);
    }
    void Update(std::size_t done, std::size_t total) {
        if (!m_io.showProgress) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < std::chrono::milliseconds(100) && done != total) return;
        m_last = now;
        std::fprintf(m_io.err, "\rkinestrip: %s %zu/%zu frames", m_verb, done, total);
        std::fflush(m_io.err);
        m_shown = true;
    }

private:
    const CommandOutput& m_io;
    const char* m_verb;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    bool m_shown = false;
};

std::string SizeText(const FrameHeader& header) {
    return std::to_string(header.width) + " x " + std::to_string(header.height);
}

// The frame files' names: frame0000.bmp and on, with as many digits as the
// last index needs, so that they sort in frame order however many there are.
std::string FrameFileName(std::size_t index, std::size_t frames) {
    int digits = 4;
    for (std::size_t last = frames > 0 ? frames - 1 : 0; last >= 10000; last /= 10) ++digits;
    char name[48];
    std::snprintf(name, sizeof name, "frame%0*zu.bmp", digits, index);
    return name;
}

}  // namespace

int RunMake(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText =
        "usage: kinestrip make OUT.ks BITMAP.bmp...\n"
        "Appends one frame to OUT.ks (created when missing) for each bitmap, in order.\n"
        "Every bitmap is checked first: it must convert, and all must have the size of\n"
        "the first one and of the frames already in OUT.ks. If any is refused, nothing\n"
        "is written and each refused file is named with its reason.\n";
    if (AsksForHelp(args) || args.size() < 2) return Usage(io, AsksForHelp(args), kText);

    const std::string& output = args[0];
    ProgressLine progress(io, "made");
    const StripReport report =
        MakeKinestrip(output, args.subspan(1), [&](std::size_t done, std::size_t total) {
            progress.Update(done, total);
        });
    for (const FrameResult& refused : report.refused)
        std::fprintf(io.err, "kinestrip: %s: %s\n", refused.path.c_str(), refused.reason.c_str());
    if (report.outputStatus != FrameStatus::Written)
        std::fprintf(io.err, "kinestrip: cannot write %s: %s\n", output.c_str(), report.outputReason.c_str());
    if (!report.Succeeded()) {
        if (report.framesWritten == 0) std::fprintf(io.err, "kinestrip: nothing was written to %s\n", output.c_str());
        return kRefused;
    }
    std::fprintf(io.out, "%s: %zu frames appended\n", output.c_str(), report.framesWritten);
    return kDone;
}

int RunInfo(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText =
        "usage: kinestrip info FILE.ks\n"
        "Lists every frame (index, width, height, bits per pixel, block size) and says\n"
        "plainly when the file breaks what players expect. Exit status 1 then.\n";
    if (AsksForHelp(args) || args.size() != 1) return Usage(io, AsksForHelp(args), kText);

    const KinestripSummary summary = SummariseKinestrip(args[0]);
    if (!summary.Readable()) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", args[0].c_str(), summary.error.c_str());
        return kRefused;
    }
    for (std::size_t i = 0; i < summary.records.size(); ++i) {
        const FrameHeader& header = summary.records[i].header;
        std::fprintf(io.out, "frame %zu: %s, %u bits, %u bytes\n", i, SizeText(header).c_str(),
                     header.bitCount, header.imageSize);
    }
    const std::size_t count = summary.records.size();
    if (count == 0) std::fprintf(io.out, "no frames, %ju bytes\n", std::uintmax_t(summary.fileSize));
    else
        std::fprintf(io.out, "%zu frame%s of %s, %ju bytes\n", count, count == 1 ? "" : "s",
                     SizeText(summary.records[0].header).c_str(), std::uintmax_t(summary.fileSize));

    bool sound = true;
    if (summary.cutShort) {
        std::fprintf(io.out, "cut short: the record at byte %ju runs past the end of the file\n",
                     std::uintmax_t(summary.cutAt));
        sound = false;
    }
    const std::size_t different = summary.FirstDifferentSize();
    if (different < count) {
        std::fprintf(io.out,
                     "frames of different sizes: frame %zu is %s, frame 0 is %s; players stop "
                     "at frame %zu\n",
                     different, SizeText(summary.records[different].header).c_str(),
                     SizeText(summary.records[0].header).c_str(), different);
        sound = false;
    }
    if (count > kMaxFrames) {
        std::fprintf(io.out, "more than %u frames: players load only the first %u\n", kMaxFrames,
                     kMaxFrames);
        sound = false;
    }
    return sound ? kDone : kRefused;
}

int RunExtract(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText =
        "usage: kinestrip extract FILE.ks DIR\n"
        "Writes every frame as a 24-bit bitmap DIR/frame0000.bmp, frame0001.bmp, ...\n"
        "(more digits for more than 10000 frames) with its source's colours and row\n"
        "order. DIR is created when missing; existing files are never replaced, and\n"
        "each file is written whole or not at all.\n";
    if (AsksForHelp(args) || args.size() != 2) return Usage(io, AsksForHelp(args), kText);
    const std::string& input = args[0];
    const std::string& folder = args[1];

    KinestripReader reader;
    if (!reader.Open(input)) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), reader.Error().c_str());
        return kRefused;
    }
    // The number of frames, for the width of the names.
    const KinestripSummary summary = SummariseKinestrip(input);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(io.err, "kinestrip: cannot create %s: %s\n", folder.c_str(), ErrorText(errno).c_str());
        return kRefused;
    }

    int status = kDone;
    ProgressLine progress(io, "extracted");
    std::vector<std::uint8_t> block;
    FrameHeader header;
    for (std::size_t index = 0;; ++index) {
        const KinestripReader::Step step = reader.NextHeader(header);
        if (step == KinestripReader::Step::End) break;
        if (step != KinestripReader::Step::Record) {
            std::fprintf(io.err, "kinestrip: %s: %s at byte %ju\n", input.c_str(),
                         step == KinestripReader::Step::CutShort ? "cut short" : reader.Error().c_str(),
                         std::uintmax_t(reader.RecordOffset()));
            return kRefused;
        }
        const std::uint64_t rows = header.height < 0 ? -std::int64_t(header.height) : header.height;
        if (header.bitCount != 24 || header.width <= 0 || rows == 0 || header.width > bmp::kMaxDimension ||
            rows > std::uint64_t(bmp::kMaxDimension) ||
            header.imageSize != bmp::FrameRowBytes(header.width) * rows) {
            std::fprintf(io.err, "kinestrip: frame %zu (%s, %u bits, %u bytes) is not a 24-bit frame; skipped\n",
                         index, SizeText(header).c_str(), header.bitCount, header.imageSize);
            status = kRefused;
            continue;
        }
        block.resize(header.imageSize);
        if (!reader.ReadBlock(block)) {
            std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), reader.Error().c_str());
            return kRefused;
        }
        const std::string path =
            folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + FrameFileName(index, summary.records.size());
        const std::vector<std::uint8_t> file = bmp::EncodeBitmap24(header.width, header.height, block);
        // Whole or not at all, under a name that was free: an interrupted
        // extract leaves no frame cut short under a frame's name.
        if (int error = WriteNewFile(path, 0666, ExistingFile::Keep,
                                     [&](int descriptor) { return WriteAll(descriptor, file); })) {
            std::fprintf(io.err, "kinestrip: cannot write %s: %s\n", path.c_str(), ErrorText(error).c_str());
            return kRefused;
        }
        // Records of one strip share a size, so the first tells how many there are.
        const std::size_t estimate = std::size_t(reader.FileSize() / (kFrameHeaderBytes + header.imageSize));
        progress.Update(index + 1, std::max(estimate, index + 1));
    }
    return status;
}
