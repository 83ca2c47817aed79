#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CommandSupport.h"
#include "Commands.h"
#include "UsageErrors.h"
#include "bmp/BitmapWriter.h"
#include "file/Folders.h"
#include "file/NewFile.h"
#include "file/PosixFile.h"
#include "file/StopOnSignal.h"
#include "image/PngWriter.h"
#include "kinestrip/KinestripReader.h"
#include "kinestrip/StripIndex.h"
#include "kinestrip/WorkSharing.h"

using file::ErrorText;
using file::ExistingFile;
using file::OpenFolderForNewFiles;
using file::PosixFile;
using file::WriteAll;
using file::WriteNewFileIn;
using kinestrip::FrameHeader;
using kinestrip::IndexStrip;
using kinestrip::kFrameHeaderBytes;
using kinestrip::KinestripReader;
using kinestrip::ShareWork;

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
// A frame's answer when a signal asked the writing to stop.
const std::string kStopped = "stopped";
// What the frames of one window may cost in memory together, so that the
// threads never hold more: a frame that costs more than this is a window of
// its own.
constexpr std::uint64_t kExtractBudget = std::uint64_t{256} << 20;

// The memory one frame costs while it is written: its file's bytes, and for
// a PNG the encoded file beside its pixels (no larger than them, plus a little).
std::uint64_t MemoryOf(const FrameHeader& header, bool png) {
    return png ? 2 * std::uint64_t(header.imageSize) + 1024
               : bmp::kBitmap24HeaderBytes + std::uint64_t(header.imageSize);
}

// The frame files one run wrote, removed again when the run fails, so that
// the folder is left as it was (and the folders the run made are removed).
class WrittenFrames {
public:
    WrittenFrames(const PosixFile& folder, std::vector<std::string> foldersMade)
        : m_folder(folder), m_foldersMade(std::move(foldersMade)) {}

    void Add(std::size_t index) { m_indices.push_back(index); }

    void RemoveAll(std::size_t frames, const char* extension) {
        for (const std::size_t index : m_indices)
            ::unlinkat(m_folder.Descriptor(), FrameFileName(index, frames, extension).c_str(), 0);
        m_indices.clear();
        file::RemoveMadeFolders(m_foldersMade);
    }

private:
    const PosixFile& m_folder;
    std::vector<std::string> m_foldersMade;
    std::vector<std::size_t> m_indices;  // indices, not names: a million frames cost 8 MB
};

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
            std::fprintf(
                m_io.err, "kinestrip: frames %zu to %zu (%s, %u bits, %u bytes) are not 24-bit frames; skipped\n",
                m_first, m_first + m_count - 1, SizeText(m_header).c_str(), m_header.bitCount, m_header.imageSize);
        m_count = 0;
    }

private:
    const CommandOutput& m_io;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    FrameHeader m_header;
};

}  // namespace

int RunExtract(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText = "usage: kinestrip extract [--png] FILE.ks DIR\n"
                                  "Writes every frame as a 24-bit bitmap DIR/frame0000.bmp, frame0001.bmp, ...\n"
                                  "(more digits for more than 10000 frames) with its source's colours and row\n"
                                  "order, or with --png as a PNG file DIR/frame0000.png, ... DIR is created\n"
                                  "when missing; existing files are never replaced, and each file is written\n"
                                  "whole or not at all. A run that fails (a write, a taken name, a signal)\n"
                                  "removes every frame it wrote, leaving DIR as it was.\n";
    const bool png = !args.empty() && args[0] == "--png";
    if (png) args = args.subspan(1);
    if (AsksForHelp(args)) return Usage(io, true, kText);
    if (args.size() != 2) return WrongArguments(io, args, {"--png"}, "FILE.ks DIR", kText);
    const std::string& input = args[0];
    const std::string& folder = args[1];

    PosixFile pixels;
    KinestripReader reader;
    // The headers are read in order, the pixels side by side.
    if (!OpenStripTwice(io, input, pixels, reader)) return kRefused;
    // The number of frames, for the width of the names: counted apart only
    // when there are too many to be named with the fewest digits.
    HeadersReadAhead headers(reader, kFramesNamedWithFewestDigits);
    const std::optional<std::size_t> counted = headers.Records();
    const std::size_t frames = counted ? *counted : std::size_t(IndexStrip(input).frames);
    // A signal stops the writing between frames, and what was written (and
    // the folders made for it) is removed before it ends the process; a
    // file-size limit fails a write.
    const file::StopOnSignal stopOnSignal;
    std::vector<std::string> foldersMade;
    if (const int made = file::MakeFolders(folder, foldersMade)) {
        std::fprintf(io.err, "kinestrip: cannot create %s: %s\n", folder.c_str(), ErrorText(made).c_str());
        return kRefused;
    }
    // Looked up once, not once a frame.
    int openError = 0;
    const PosixFile into = OpenFolderForNewFiles(folder, openError);
    if (!into.IsOpen()) {
        std::fprintf(io.err, "kinestrip: cannot write into %s: %s\n", folder.c_str(), ErrorText(openError).c_str());
        file::RemoveMadeFolders(foldersMade);
        return kRefused;
    }
    WrittenFrames written(into, std::move(foldersMade));
    const char* extension = png ? ".png" : ".bmp";

    // Encoding a frame costs far more than reading its header, so frames are
    // taken a window at a time: their headers in file order, then each frame
    // read, encoded and written by whichever thread is free.
    auto extract = [&](const ExtractJob& job) -> std::string {
        if (file::StopOnSignal::Requested() != 0) return kStopped;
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
        const std::string name = FrameFileName(job.index, frames, extension);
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

    ProgressLine progress(io, "extracted");
    // Every frame written is removed again: the folder is as it was.
    auto fail = [&](const std::string& failure) {
        progress.Clear();
        written.RemoveAll(frames, extension);
        if (failure == kStopped) {
            const char* name = ::sigdescr_np(file::StopOnSignal::Requested());
            std::fprintf(io.err, "kinestrip: stopped by a signal (%s)\n", name ? name : "unknown");
        } else {
            std::fprintf(io.err, "kinestrip: %s\n", failure.c_str());
        }
        std::fprintf(io.err, "kinestrip: no frame was written to %s\n", folder.c_str());
        return kRefused;
    };

    int status = kDone;
    SkippedFrames skipped(io);
    std::vector<ExtractJob> window;
    std::string endOfRecords;  // why the records end before the file does
    FrameHeader header;
    std::uint64_t recordOffset = 0;
    std::optional<ExtractJob> pendingFrame;
    bool ended = false;
    for (std::size_t index = 0; !ended;) {
        window.clear();
        std::uint64_t windowMemory = 0;
        while (window.size() < kExtractWindow) {
            if (pendingFrame) {
                // The frame that did not fit in the last window's budget.
                window.push_back(*pendingFrame);
                windowMemory += MemoryOf(pendingFrame->header, png);
                pendingFrame.reset();
                continue;
            }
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
            const ExtractJob job{index++, header, recordOffset + kFrameHeaderBytes};
            if (!window.empty() && windowMemory + MemoryOf(header, png) > kExtractBudget) {
                pendingFrame = job;
                break;
            }
            window.push_back(job);
            windowMemory += MemoryOf(header, png);
        }
        std::vector<std::string> failures(window.size());
        // Encoding a PNG frame takes milliseconds: a thread a processor pays.
        ShareWork(
            window.size(), [&](std::size_t i) { failures[i] = extract(window[i]); },
            png ? kinestrip::Jobs::Heavy : kinestrip::Jobs::Light);
        for (std::size_t i = 0; i < window.size(); ++i)
            if (failures[i].empty()) written.Add(window[i].index);
        for (const std::string& failure : failures) {
            if (failure.empty()) continue;
            skipped.Say();
            written.RemoveAll(frames, extension);
            return fail(failure);
        }
        if (!window.empty()) {
            // Records of one strip share a size, so the first tells how many there are.
            const std::size_t estimate =
                std::size_t(reader.FileSize() / (kFrameHeaderBytes + window[0].header.imageSize));
            progress.Update(index, std::max(estimate, index));
        }
    }
    progress.Clear();
    skipped.Say();
    // Asked to stop after the last frame: undone as any stop. Else the
    // frames are committed, and a signal from now on stops nothing.
    if (!file::StopOnSignal::Commit()) return fail(kStopped);
    NoteLateSignal(io, folder);
    if (!endOfRecords.empty()) {
        std::fprintf(io.err, "kinestrip: %s\n", endOfRecords.c_str());
        return kRefused;
    }
    return status;
}
