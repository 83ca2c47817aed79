/*
 * Gives the subcommands common ways to show progress, name and write files, report results and
 * parse numbers. Messages and progress go to io.err, the count of a successful make to io.out.
 * CheckOutputs, WriteOutputs and OpenStripTwice print their own reason before they return false,
 * so a caller only has to stop. One NewOutputs object goes through CheckOutputs first and
 * WriteOutputs later, with the same paths in the same order.
 */
#include "CommandSupport.h"

#include <fcntl.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "decoding/SizeText.h"
#include "file/PosixFile.h"
#include "file/StopOnSignal.h"
#include "kinestrip/KinestripReader.h"

using file::ErrorText;
using file::WriteAll;
using kinestrip::FrameHeader;
using kinestrip::FrameResult;
using kinestrip::FrameStatus;
using kinestrip::IsLoadableFrame;
using kinestrip::StripReport;

// Clears on every way out, so an early return leaves no half line before the shell's prompt.
ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Clear() {
    // Makes a second call do nothing, so the destructor may follow an explicit Clear.
    if (!m_shown) return;
    std::fputs("\r\033[K", m_io.err);
    std::fflush(m_io.err);
    m_shown = false;
}

void ProgressLine::Update(std::size_t done, std::size_t total) {
    if (!m_io.showProgress) return;
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most ten times a second, but lets the last count through. m_last starts at
    // construction, so a job that ends within 100 ms draws no count before its last.
    if (now - m_last < std::chrono::milliseconds(100) && done != total) return;
    m_last = now;
    std::fprintf(m_io.err, "\rkinestrip: %s %zu/%zu frames", m_verb, done, total);
    std::fflush(m_io.err);
    m_shown = true;
}

std::string SizeText(const FrameHeader& header) { return decoding::SizeText(header.width, header.height); }

bool Is24BitFrame(const FrameHeader& header) { return header.bitCount == 24 && IsLoadableFrame(header); }

std::string FrameFileName(std::size_t index, std::size_t frames, const char* extension) {
    int digits = 4;
    // The last index decides the width: 10000 frames end at 9999 and keep 4 digits, 10001 end at
    // 10000 and get 5. The test for zero keeps frames - 1 from wrapping round.
    for (std::size_t last = frames > 0 ? frames - 1 : 0; last >= kFramesNamedWithFewestDigits; last /= 10) ++digits;
    // Room enough for any index: "frame", at most 20 digits of a 64-bit number and the closing
    // zero take 26 bytes.
    char name[48];
    std::snprintf(name, sizeof name, "frame%0*zu", digits, index);
    return name + std::string(extension);
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
}

bool CheckOutputs(const CommandOutput& io, file::NewOutputs& outputs, std::span<const std::string> paths,
                  std::span<const std::string> inputs) {
    if (const file::OutputFailure failure = outputs.Check(paths, inputs)) {
        std::fprintf(io.err, "kinestrip: cannot write %s: %s\n", paths[failure.output].c_str(), failure.reason.c_str());
        return false;
    }
    return true;
}

bool WriteOutputs(const CommandOutput& io, file::NewOutputs& outputs, std::span<const std::string> paths,
                  std::span<const std::span<const std::uint8_t>> contents) {
    std::vector<file::FillNewFile> fills;
    // Each fill holds a view and not a copy, so the bytes must stay in place until Write returns.
    // Fill i belongs to paths[i], which is also how failure.output finds the name.
    for (const std::span<const std::uint8_t> bytes : contents)
        fills.push_back([bytes](int descriptor) { return WriteAll(descriptor, bytes); });
    if (const file::OutputFailure failure = outputs.Write(fills)) {
        std::fprintf(io.err, "kinestrip: cannot write %s: %s\n", paths[failure.output].c_str(), failure.reason.c_str());
        if (paths.size() > 1) std::fputs("kinestrip: no output was written or changed\n", io.err);
        return false;
    }
    // Needs at least one path, and names only the last one.
    NoteLateSignal(io, paths.back());
    return true;
}

void NoteLateSignal(const CommandOutput& io, const std::string& output) {
    if (const int signal = file::StopOnSignal::LateSignal()) {
        // Gives null for a signal without a description, hence the general words below.
        const char* name = ::sigdescr_np(signal);
        std::fprintf(io.err, "kinestrip: %s came after %s was written in full; it is kept as written\n",
                     name ? name : "a signal", output.c_str());
    }
}

bool OpenStripTwice(const CommandOutput& io, const std::string& input, file::PosixFile& pixels,
                    kinestrip::KinestripReader& reader) {
    int openError = 0;
    // Both descriptors lead to the same file even if another takes its name meanwhile. They also
    // share one file position, so pixels must be read by offset or it would move the reader.
    pixels = file::PosixFile::OpenForReading(input, openError);
    // One open file: the reader takes a descriptor of its own onto it.
    if (!pixels.IsOpen() || !reader.Open(file::PosixFile(::fcntl(pixels.Descriptor(), F_DUPFD_CLOEXEC, 0)))) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(),
                     pixels.IsOpen() ? reader.Error().c_str() : ("cannot open: " + file::ErrorText(openError)).c_str());
        return false;
    }
    return true;
}

void WarnOfFramesPastPlayers(const CommandOutput& io, const std::string& output, const StripReport& report) {
    const std::uint64_t frames = report.FramesInOutput();
    // Exactly kMaxFrames frames still load in full and bring no warning.
    if (frames <= kinestrip::kMaxFrames) return;
    std::fprintf(io.err, "kinestrip: warning: %s now holds %ju frames; players load only the first %u\n",
                 output.c_str(), std::uintmax_t(frames), kinestrip::kMaxFrames);
}

int ReportMade(const CommandOutput& io, const std::string& output, const StripReport& report) {
    for (const FrameResult& refused : report.refused)
        std::fprintf(io.err, "kinestrip: %s: %s\n", refused.path.c_str(), refused.reason.c_str());
    if (report.outputStatus != FrameStatus::Written)
        std::fprintf(io.err, "kinestrip: cannot write %s: %s\n", output.c_str(), report.outputReason.c_str());
    if (!report.Succeeded()) {
        // A make can fail after some frames went in, so this is said only when none did.
        if (report.framesWritten == 0) std::fprintf(io.err, "kinestrip: nothing was written to %s\n", output.c_str());
        return kRefused;
    }
    std::fprintf(io.out, "%s: %zu frame%s appended\n", output.c_str(), report.framesWritten,
                 report.framesWritten == 1 ? "" : "s");
    NoteLateSignal(io, output);
    return kDone;
}

// The whole text must be the number: "12x", an empty text, a leading space or plus sign and a
// number too big for long all fail. value may be changed even when the result is false, as with 99
// against a limit of 50.
bool ParseBounded(const std::string& text, long low, long high, long& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && stop == end && value >= low && value <= high;
}
