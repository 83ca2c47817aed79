// kinestrip thumbnail: the first frame of a strip as a small PNG, for the
// desktop's thumbnailers. Only the first record is read, so a long strip
// costs no more than a short one.

#include <cstdio>
#include <vector>

#include "CommandSupport.h"
#include "UsageErrors.h"
#include "bmp/BitmapFile.h"
#include "file/PosixFile.h"
#include "image/FitFrame.h"
#include "image/PngWriter.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/KinestripReader.h"

using file::ErrorText;
using file::PosixFile;
using kinestrip::FrameHeader;
using kinestrip::KinestripReader;

namespace {

constexpr long kDefaultSize = 128;
// Thumbnails of the largest kind a desktop asks for are 1024 pixels.
constexpr long kLargestSize = 4096;

}  // namespace

// Works in stages, each with its own refusal: arguments, output path, first header, pixel rows,
// PNG. WriteOutputs comes last, once the whole PNG is in memory, so a strip that cannot be read
// never gets that far.
int RunThumbnail(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText = "usage: kinestrip thumbnail [-s SIZE] FILE.ks OUT.png\n"
                                  "Writes the first frame of FILE.ks as a PNG that fits in SIZE x SIZE pixels\n"
                                  "(128 by default, at most 4096), its proportions kept: a smaller frame is\n"
                                  "enlarged by repeating its pixels, a larger one reduced smoothly. OUT.png is\n"
                                  "replaced whole, or left as it was when the strip is refused.\n";
    if (AsksForHelp(args)) return Usage(io, true, kText);
    long size = kDefaultSize;
    // The option is read only in first place, with a value and exactly two paths after it.
    if (args.size() == 4 && args[0] == "-s") {
        if (!ParseBounded(args[1], 1, kLargestSize, size)) {
            return UsageError(
                io, "-s " + args[1] + ": the size must be a number from 1 to " + std::to_string(kLargestSize), kText);
        }
        // Dropping the option and its value leaves input and output, so the code below is the same
        // with or without -s.
        args = args.subspan(2);
    }
    if (args.size() != 2) return WrongArguments(io, args, {"-s"}, "[-s SIZE] FILE.ks OUT.png", kText);
    const std::string& input = args[0];
    const std::string& output = args[1];
    file::NewOutputs outputs;
    // args now holds two paths: subspan(1) is the output and first(1) the input. WriteOutputs is
    // later given this same outputs object and the same subspan.
    if (!CheckOutputs(io, outputs, args.subspan(1), args.first(1))) return kRefused;

    PosixFile pixels;
    KinestripReader reader;
    // The header is read by the reader, the rows one by one.
    if (!OpenStripTwice(io, input, pixels, reader)) return kRefused;
    FrameHeader header;
    // Only Record goes on to the pixels. A strip without frames is refused too, since there is no
    // picture to scale.
    switch (reader.NextHeader(header)) {
        case KinestripReader::Step::Record: break;
        case KinestripReader::Step::End:
            std::fprintf(io.err, "kinestrip: %s: no frames\n", input.c_str());
            return kRefused;
        case KinestripReader::Step::CutShort:
            std::fprintf(io.err, "kinestrip: %s: not a kinestrip file: its first record is cut short\n", input.c_str());
            return kRefused;
        case KinestripReader::Step::Failed:
            std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), reader.Error().c_str());
            return kRefused;
    }
    // Must come before the row arithmetic, which takes each pixel as three bytes.
    if (!Is24BitFrame(header)) {
        std::fprintf(io.err, "kinestrip: %s: frame 0 (%s, %u bits, %u bytes) is not a 24-bit frame\n", input.c_str(),
                     SizeText(header).c_str(), header.bitCount, header.imageSize);
        return kRefused;
    }
    // Only the rows the scaling uses are read, one at a time: a frame of
    // gigabytes costs one row of memory.
    const std::uint64_t blockOffset = reader.RecordOffset() + kinestrip::kFrameHeaderBytes;
    // For a width of 3, the 9 colour bytes are padded to 12. With the record at byte 0 and its
    // 24-byte header, stored row 2 then starts at 24 + 2 * 12 = 48.
    const std::uint64_t stride = bmp::FrameRowBytes(header.width);
    // The callback below refills this one buffer on each call, so a span it returned holds its row
    // only until the next call.
    std::vector<std::uint8_t> row(stride);
    std::string readError;
    const auto picture = image::FitRows(header.width, header.height, std::uint32_t(size), [&](std::uint32_t fromTop) {
        int error = 0;
        const std::int64_t got =
            pixels.ReadAt(blockOffset + bmp::StoredRow(header.height, fromTop) * stride, row, error);
        // Anything but a full row is a failure: a negative count is a read error, a smaller one
        // means the file ended inside the row. The empty span signals it, and readError keeps the
        // reason for the message below.
        if (got == std::int64_t(row.size())) return std::span<const std::uint8_t>(row);
        readError = got < 0 ? "cannot read: " + ErrorText(error) : "cut short while reading";
        return std::span<const std::uint8_t>();
    });
    if (!picture) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), readError.c_str());
        return kRefused;
    }
    std::string error;
    const auto png = image::EncodePng(
        std::uint32_t(picture->width), std::uint32_t(picture->rows()),
        [&](std::uint32_t fromTop) { return picture->pixelsFromTop(fromTop); }, error);
    if (!png) {
        std::fprintf(io.err, "kinestrip: cannot write %s: %s\n", output.c_str(), error.c_str());
        return kRefused;
    }
    const std::span<const std::uint8_t> contents[] = {*png};
    return WriteOutputs(io, outputs, args.subspan(1), contents) ? kDone : kRefused;
}
