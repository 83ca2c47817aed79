#include "Commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bmp/BitmapFile.h"
#include "bmp/BitmapWriter.h"
#include "CommandSupport.h"
#include "file/NewFile.h"
#include "file/PosixFile.h"
#include "image/PngWriter.h"
#include "kinestrip/Converter.h"
#include "kinestrip/KinestripReader.h"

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
        if (!Is24BitFrame(header)) {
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
            PathInFolder(folder, FrameFileName(index, summary.records.size(), png ? ".png" : ".bmp"));
        std::string encodeError;
        const auto file = png ? image::EncodeFramePng(header.width, header.height, block, encodeError)
                              : bmp::EncodeBitmap24(header.width, header.height, block);
        if (!file) {
            std::fprintf(io.err, "kinestrip: cannot write %s: %s\n", path.c_str(), encodeError.c_str());
            return kRefused;
        }
        // Whole or not at all, under a name that was free: an interrupted
        // extract leaves no frame cut short under a frame's name.
        if (!WriteWholeFile(io, path, *file, ExistingFile::Keep)) return kRefused;
        // Records of one strip share a size, so the first tells how many there are.
        const std::size_t estimate = std::size_t(reader.FileSize() / (kFrameHeaderBytes + header.imageSize));
        progress.Update(index + 1, std::max(estimate, index + 1));
    }
    return status;
}
