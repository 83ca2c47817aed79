// kinestrip animation: a strip as an animated GIF, WebP or APNG to share,
// its frames read one at a time from the strip, the output written whole.
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "CommandSupport.h"
#include "UsageErrors.h"
#include "bmp/BitmapFile.h"
#include "decoding/SizeText.h"
#include "file/NewOutputs.h"
#include "file/StopOnSignal.h"
#include "image/AnimationWriter.h"
#include "kinestrip/KinestripReader.h"
#include "kinestrip/StripFacts.h"
#include "kinestrip/StripIndex.h"

using kinestrip::FrameHeader;
using kinestrip::FrameRows;
using kinestrip::KinestripReader;
using kinestrip::StripFacts;
using kinestrip::StripFactsOf;

namespace {

// Frames first..last of a strip, read a frame at a time as the writer asks
// for their rows; each is checked before any is written.
class StripFrames {
public:
    // False having said why on err.
    bool Open(const CommandOutput& io, const std::string& path, std::uint64_t first, std::uint64_t last) {
        m_path = path;
        m_first = first;
        // Starts are kept from frame 0 on, not from first, so m_starts is indexed by the frame's
        // number in the strip: for frames 5 to 9 it holds 10 offsets and frame 5 is m_starts[5].
        // Fewer than last + 1 means that the strip no longer has the frames the caller counted.
        m_starts = kinestrip::IndexStrip(path, {.startsKept = last + 1, .each = {}}).starts;
        if (m_starts.size() != last + 1 || !m_reader.Open(path)) return Refuse(io, "it changed while it was read");
        for (std::uint64_t index = first; index <= last; ++index) {
            std::string error;
            FrameHeader header;
            if (!ReadHeader(index, header, error)) return Refuse(io, error);
            // The first chosen frame sets the size that the others must have, since an animation
            // has one size for all its frames.
            if (index == first) m_header = header;
            if (header.width != m_header.width || FrameRows(header) != FrameRows(m_header))
                return Refuse(io, "frames of different sizes: frame " + std::to_string(index) + " is " +
                                      SizeText(header) + ", frame " + std::to_string(first) + " is " +
                                      SizeText(m_header));
        }
        return true;
    }

    // The source keeps this object, error and progress by reference, so all three must outlive the
    // writer's use of it. The frame count is what is left of the starts from m_first on: 10 starts
    // with first 5 make 5 frames. The writer counts its frames from 0.
    image::AnimationSource Source(std::string& error, ProgressLine& progress, std::size_t reads) {
        return {std::uint32_t(m_header.width), std::uint32_t(FrameRows(m_header)),
                std::uint32_t(m_starts.size() - m_first),
                [this, &error, &progress, reads](std::uint32_t frame, std::uint32_t row) {
                    // Row 0 is what loads a frame; the other rows come from the block already in
                    // memory. The writer must therefore ask for row 0 before a frame's other rows,
                    // and finish with one frame before it starts another. An empty span tells it
                    // that the load failed, with the reason in error.
                    if (row == 0) {
                        // Each load counts, also when a frame is read again, so that the count can
                        // reach the total RunAnimation works out.
                        progress.Update(++m_reads, reads);
                        if (!Load(m_first + frame, error)) return std::span<const std::uint8_t>();
                    }
                    // The row points into m_block and holds only until the next frame is loaded.
                    // The first frame's size can describe every block because Load refuses a frame
                    // that differs.
                    return bmp::FrameView{m_header.width, m_header.height, m_block}.pixelsFromTop(row);
                }};
    }

private:
    // Returns false in every case, so that Open can print the reason and fail in one statement.
    bool Refuse(const CommandOutput& io, const std::string& why) const {
        std::fprintf(io.err, "kinestrip: %s: %s\n", m_path.c_str(), why.c_str());
        return false;
    }

    // Goes to the frame's own start instead of reading on from the last one, so frames can be read
    // in any order and more than once. On success the reader stands behind the header, where Load
    // goes on with the pixels.
    bool ReadHeader(std::uint64_t index, FrameHeader& header, std::string& error) {
        m_reader.ResumeAt(m_starts[index]);
        // The index found a record at this offset before, so an end, a cut or a read error here is
        // put down to a change in the file.
        if (m_reader.NextHeader(header) != KinestripReader::Step::Record) {
            error = "frame " + std::to_string(index) + ": it changed while it was read";
            return false;
        }
        if (!Is24BitFrame(header)) {
            error = "frame " + std::to_string(index) + " (" + SizeText(header) + ", " +
                    std::to_string(header.bitCount) + " bits, " + std::to_string(header.imageSize) +
                    " bytes) is not a 24-bit frame";
            return false;
        }
        return true;
    }

    // Reads the header again although Open checked it, because the file can change between the
    // check and the writing. Its size is compared before the block is read, as the rows are later
    // cut by the first frame's measures.
    bool Load(std::uint64_t index, std::string& error) {
        FrameHeader header;
        if (!ReadHeader(index, header, error)) return false;
        if (header.width != m_header.width || header.height != m_header.height) {
            error = "frame " + std::to_string(index) + ": it changed while it was read";
            return false;
        }
        // Frames of one size reuse the same storage, so memory holds one frame's pixels however
        // long the strip is.
        m_block.resize(header.imageSize);
        if (!m_reader.ReadBlock(m_block)) {
            error = m_reader.Error();
            return false;
        }
        return true;
    }

    std::string m_path;
    std::uint64_t m_first = 0;
    // Record offsets of frames 0 to last, the ones before m_first included.
    std::vector<std::uint64_t> m_starts;
    KinestripReader m_reader;
    // The header of frame m_first, whose size stands for the whole animation.
    FrameHeader m_header;
    // The pixels of the frame loaded last, in the row order of the strip.
    std::vector<std::uint8_t> m_block;
    std::size_t m_reads = 0;
};

}  // namespace

// Goes from the cheap checks to the costly ones: the options, the output's extension, the strip,
// the range, the output's place and then each chosen frame's header. Nothing is written before all
// have passed. Wrong arguments, a range outside the strip among them, return kUsage; a strip or an
// output that fails returns kRefused.
int RunAnimation(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText = "usage: kinestrip animation STRIP OUT [options]\n"
                                  "Writes the frames of STRIP as an animation to share, its format from OUT's\n"
                                  "extension: .gif, .webp, or .png and .apng (APNG).\n"
                                  "  --fps N         frames a second, 1 to 50 (10, the preview's speed)\n"
                                  "  --scale N       each pixel N x N, 1 to 8, sharp\n"
                                  "  --loop N        times to play, 0 to 65535; 0, the default, is forever\n"
                                  "  --pingpong      forward then back, the end frames not doubled\n"
                                  "  --transparent   black becomes transparent, as the game draws it\n"
                                  "  --from I --to J frames I to J only, counted from 0 as info counts them\n"
                                  "  --quality Q     WebP only: lossy at quality Q, 0 to 100; lossless without\n"
                                  "  --no-dither     a GIF of more than 256 colours takes each pixel's nearest\n"
                                  "                  palette colour instead of dithering\n"
                                  "A GIF of at most 256 colours (255 with --transparent) keeps every colour\n"
                                  "exactly; one of more gets one palette chosen for the whole strip. OUT is\n"
                                  "replaced whole, or left as it was when anything fails.\n";
    if (AsksForHelp(args)) return Usage(io, true, kText);
    image::AnimationOptions options;
    std::optional<long> from, to;
    std::vector<std::string> files;
    // Moves i on to the value, so the loop's own step then passes over it, and args[i - 1] is the
    // option to name in the message. Call it only when hasValue is true, or args[++i] runs past
    // the end.
    const auto number = [&](std::size_t& i, long low, long high, long& value) {
        if (ParseBounded(args[++i], low, high, value)) return true;
        UsageError(io, NumberRange(args[i - 1], args[i], low, high), kText);
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that needs a value but stands last matches none of the branches for it and is
        // refused with the options that begin with a dash.
        const bool hasValue = i + 1 < args.size();
        long value = 0;
        if (arg == "--fps" && hasValue) {
            if (!number(i, 1, image::kMostFramesPerSecond, value)) return kUsage;
            options.framesPerSecond = std::uint32_t(value);
        } else if (arg == "--scale" && hasValue) {
            if (!number(i, 1, image::kMostScale, value)) return kUsage;
            options.scale = std::uint32_t(value);
        } else if (arg == "--loop" && hasValue) {
            if (!number(i, 0, image::kMostPlays, value)) return kUsage;
            options.plays = std::uint32_t(value);
        } else if (arg == "--quality" && hasValue) {
            if (!number(i, 0, image::kMostQuality, value)) return kUsage;
            options.quality = int(value);
        } else if ((arg == "--from" || arg == "--to") && hasValue) {
            if (!number(i, 0, std::numeric_limits<std::uint32_t>::max(), value)) return kUsage;
            (arg == "--from" ? from : to) = value;
        } else if (arg == "--pingpong") {
            options.pingPong = true;
        } else if (arg == "--transparent") {
            options.blackTransparent = true;
        } else if (arg == "--no-dither") {
            options.dither = false;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return UsageError(io,
                              UnknownOption(arg, {"--fps", "--scale", "--loop", "--pingpong", "--transparent", "--from",
                                                  "--to", "--quality", "--no-dither"}),
                              kText);
        } else {
            // A lone "-" also comes here and counts as a file name.
            files.push_back(arg);
        }
    }
    if (files.size() != 2) return WrongArguments(io, files, {}, "STRIP OUT", kText);
    const std::string& input = files[0];
    const std::string& output = files[1];
    const std::optional<image::AnimationFormat> format = image::AnimationFormatOf(output);
    if (!format) {
        std::fprintf(io.err, "kinestrip: %s: the name must end in .gif, .webp, .png or .apng\n", output.c_str());
        return kUsage;
    }
    if (options.quality && *format != image::AnimationFormat::Webp) {
        std::fprintf(io.err, "kinestrip: --quality is for WebP only, and %s is not one\n", output.c_str());
        return kUsage;
    }

    const StripFacts facts = StripFactsOf(input);
    if (!facts.Usable()) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), facts.problem.c_str());
        return kRefused;
    }
    // For a strip of 10 frames last is 9: --from 3 alone takes frames 3 to 9, --to 4 alone takes 0
    // to 4, and --to 12 or --from 6 --to 5 is refused. Neither bound can be negative, since the
    // options are parsed from 0 up.
    const long last = long(facts.frames) - 1;
    const long first = from.value_or(0);
    const long lastAsked = to.value_or(last);
    if (lastAsked > last || first > lastAsked) {
        std::fprintf(io.err, "kinestrip: --from %ld --to %ld is not a range of frames from 0 to %ld\n", first,
                     lastAsked, last);
        return kUsage;
    }
    const std::string outputs[] = {output};
    file::NewOutputs newOutputs;
    if (!CheckOutputs(io, newOutputs, outputs, std::span(files).first(1))) return kRefused;
    StripFrames frames;
    if (!frames.Open(io, input, std::uint64_t(first), std::uint64_t(lastAsked))) return kRefused;

    // A signal stops the writing between two writes, so that the old output
    // stays, or none is left; it then ends the process.
    const file::StopOnSignal stopOnSignal;
    std::string reason;
    bool sourceFailed = true;
    const std::size_t count = std::size_t(lastAsked - first + 1);
    // How many frame loads the progress line counts up to. A GIF takes one more reading of each
    // chosen frame: 10 frames played once through are 10 loads for WebP and 20 for GIF.
    const std::size_t reads = std::size_t(image::PlayedFrames(std::uint32_t(count), options.pingPong)) +
                              (*format == image::AnimationFormat::Gif ? count : 0);
    ProgressLine progress(io, "animated");
    const file::FillNewFile fill = [&](int descriptor) {
        int writeError = 0;
        // Set afresh on each call, and cleared as soon as the sink is offered bytes.
        sourceFailed = true;
        const auto sink = [&](std::span<const std::uint8_t> bytes) {
            sourceFailed = false;
            // A requested stop is returned as a write error, so the writer ends at this chunk and
            // the fill fails, which keeps the unfinished file from taking the output's name.
            writeError = file::StopOnSignal::Requested() ? EINTR : file::WriteAll(descriptor, bytes);
            if (writeError != 0) reason = file::ErrorText(writeError);
            return writeError == 0;
        };
        const auto overwrite = [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
            writeError = file::WriteAllAt(descriptor, offset, bytes);
            if (writeError != 0) reason = file::ErrorText(writeError);
            return writeError == 0;
        };
        // The source sets reason itself; anything else is the writer's.
        const bool written =
            image::WriteAnimation(*format, frames.Source(reason, progress, reads), options, sink, reason, overwrite);
        if (written) return 0;
        // A fill reports failure by a nonzero error number. When no write failed there is none to
        // pass on, so ECANCELED marks the failure and the words for the user come from reason.
        return writeError != 0 ? writeError : ECANCELED;
    };
    const file::OutputFailure failure = newOutputs.Write(std::span(&fill, 1));
    progress.Clear();
    if (!failure) {
        const std::uint32_t played = image::PlayedFrames(std::uint32_t(count), options.pingPong);
        // Both sides are widened to 64 bits before the scale is applied, so the products cannot
        // overflow 32 bits: 64 by 32 at scale 3 is given as 192 by 96.
        const std::string size =
            decoding::SizeText(std::int64_t(facts.width) * options.scale, std::int64_t(facts.height) * options.scale);
        std::fprintf(io.out, "%s: %u frame%s of %s at %u a second\n", output.c_str(), played, played == 1 ? "" : "s",
                     size.c_str(), options.framesPerSecond);
        NoteLateSignal(io, output);
        return kDone;
    }
    // reason is empty when the failure arose outside the fill, for instance before it ran; the
    // words then come from failure.
    if (sourceFailed && !reason.empty())
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), reason.c_str());
    else
        std::fprintf(io.err, "kinestrip: cannot write %s: %s\n", output.c_str(),
                     reason.empty() ? failure.reason.c_str() : reason.c_str());
    return kRefused;
}
