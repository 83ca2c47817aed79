// kinestrip sheet: every frame of a strip in one PNG, in a grid, with the
// JSON that engines' sprite-sheet importers read.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "CommandSupport.h"
#include "SheetData.h"
#include "bmp/BitmapFile.h"
#include "image/PngWriter.h"
#include "kinestrip/KinestripReader.h"

using file::ExistingFile;
using kinestrip::FrameHeader;
using kinestrip::KinestripReader;
using kinestrip::SheetRect;

namespace {

// The strip's frames, checked without reading their pixels: all whole,
// 24-bit and of one size. Returns the number of frames, or 0 having said why.
std::size_t CheckFrames(const CommandOutput& io, const std::string& input, FrameHeader& first) {
    KinestripReader reader;
    if (!reader.Open(input)) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), reader.Error().c_str());
        return 0;
    }
    FrameHeader header;
    for (std::size_t count = 0;; ++count) {
        switch (reader.NextHeader(header)) {
            case KinestripReader::Step::Record: break;
            case KinestripReader::Step::End:
                if (count == 0) std::fprintf(io.err, "kinestrip: %s: no frames\n", input.c_str());
                return count;
            case KinestripReader::Step::CutShort:
                std::fprintf(io.err, "kinestrip: %s: cut short: the record at byte %ju runs past the end of the file\n",
                             input.c_str(), std::uintmax_t(reader.RecordOffset()));
                return 0;
            case KinestripReader::Step::Failed:
                std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), reader.Error().c_str());
                return 0;
        }
        if (!Is24BitFrame(header)) {
            std::fprintf(io.err, "kinestrip: %s: frame %zu (%s, %u bits, %u bytes) is not a 24-bit frame\n",
                         input.c_str(), count, SizeText(header).c_str(), header.bitCount, header.imageSize);
            return 0;
        }
        if (count == 0) first = header;
        if (header.width != first.width || header.height != first.height) {
            std::fprintf(io.err, "kinestrip: %s: frames of different sizes: frame %zu is %s, frame 0 is %s\n",
                         input.c_str(), count, SizeText(header).c_str(), SizeText(first).c_str());
            return 0;
        }
    }
}

// The sheet's name as the JSON file beside it finds it.
std::string ImageNameFrom(const std::string& json, const std::string& image) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path from = fs::absolute(fs::path(json), error).parent_path();
    const fs::path to = fs::absolute(fs::path(image), error);
    const fs::path relative = to.lexically_normal().lexically_relative(from.lexically_normal());
    return error || relative.empty() ? image : relative.string();
}

}  // namespace

int RunSheet(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText =
        "usage: kinestrip sheet FILE.ks OUT.png [--columns N] [--data OUT.json]\n"
        "Writes every frame of FILE.ks into one PNG, in a grid of N columns (a\n"
        "near-square grid by default) filled row by row from the top left, and with\n"
        "--data a JSON description in the array layout of sprite-sheet importers: each\n"
        "frame's file name, rectangle, source size and a duration of 100 ms. The\n"
        "frames must be whole 24-bit frames of one size. OUT.png and OUT.json are\n"
        "replaced whole, or left as they were when the strip is refused.\n";
    if (AsksForHelp(args)) return Usage(io, true, kText);
    std::vector<std::string> files;
    long columnsAsked = 0;
    std::string dataPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--columns" && hasValue) {
            if (!ParseBounded(args[++i], 1, bmp::kMaxDimension, columnsAsked)) {
                std::fprintf(io.err, "kinestrip: the columns '%s' are not a number from 1 to %d\n", args[i].c_str(),
                             bmp::kMaxDimension);
                return kUsage;
            }
        } else if (args[i] == "--data" && hasValue) {
            dataPath = args[++i];
        } else if (args[i].starts_with("--")) {
            return Usage(io, false, kText);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return Usage(io, false, kText);
    const std::string& input = files[0];
    const std::string& output = files[1];

    FrameHeader frame;
    const std::size_t count = CheckFrames(io, input, frame);
    if (count == 0) return kRefused;
    const std::size_t columns =
        columnsAsked > 0 ? std::min(std::size_t(columnsAsked), count)
                         : std::size_t(std::ceil(std::sqrt(double(count))));
    const std::size_t gridRows = (count + columns - 1) / columns;
    const std::uint32_t frameWidth = std::uint32_t(frame.width);
    const std::uint32_t frameRows = frame.height < 0 ? std::uint32_t(-std::int64_t(frame.height)) : std::uint32_t(frame.height);
    const std::uint64_t sheetWidth = columns * std::uint64_t(frameWidth);
    const std::uint64_t sheetHeight = gridRows * std::uint64_t(frameRows);
    // Kept within what the readers take, so that the sheet can be cut back into a strip.
    if (sheetWidth > std::uint64_t(bmp::kMaxDimension) || sheetHeight > std::uint64_t(bmp::kMaxDimension) ||
        bmp::FrameRowBytes(std::int32_t(sheetWidth)) * sheetHeight > bmp::kMaxFrameBytes) {
        std::fprintf(io.err,
                     "kinestrip: %s: a sheet of %zu x %zu frames of %s would be %ju x %ju pixels, more than %d x %d "
                     "or 1 GiB\n",
                     input.c_str(), columns, gridRows, SizeText(frame).c_str(), std::uintmax_t(sheetWidth),
                     std::uintmax_t(sheetHeight), bmp::kMaxDimension, bmp::kMaxDimension);
        return kRefused;
    }

    // One row of the grid is held at a time: its frames, then the sheet's rows
    // across them.
    KinestripReader reader;
    if (!reader.Open(input)) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), reader.Error().c_str());
        return kRefused;
    }
    const std::uint64_t stride = bmp::FrameRowBytes(frame.width);
    std::vector<std::vector<std::uint8_t>> blocks(columns, std::vector<std::uint8_t>(frame.imageSize));
    std::vector<std::uint8_t> sheetRow(std::size_t(sheetWidth) * 3);
    std::size_t framesRead = 0;
    std::string error;
    auto rowFromTop = [&](std::uint32_t row) -> std::span<const std::uint8_t> {
        // The encoder counts the colours first, then goes over the rows again.
        if (row == 0 && framesRead > 0) {
            framesRead = 0;
            if (!reader.Open(input)) {
                error = reader.Error();
                return {};
            }
        }
        const std::uint32_t inFrame = row % frameRows;
        if (inFrame == 0) {
            for (std::size_t column = 0; column < columns && framesRead < count; ++column, ++framesRead) {
                FrameHeader header;
                // The file was checked; it may have changed since.
                if (reader.NextHeader(header) != KinestripReader::Step::Record || header.imageSize != frame.imageSize ||
                    !reader.ReadBlock(blocks[column])) {
                    error = "frame " + std::to_string(framesRead) + " changed while it was read";
                    return {};
                }
            }
        }
        const std::uint64_t stored = bmp::StoredRow(frame.height, inFrame);
        const std::size_t firstFrame = std::size_t(row / frameRows) * columns;
        for (std::size_t column = 0; column < columns; ++column) {
            std::uint8_t* to = sheetRow.data() + column * frameWidth * 3;
            if (firstFrame + column < count) {
                const std::uint8_t* from = blocks[column].data() + stored * stride;
                std::copy(from, from + frameWidth * 3, to);
            } else {
                std::fill(to, to + frameWidth * 3, 0);  // the cells after the last frame
            }
        }
        return sheetRow;
    };
    const auto png = image::EncodePng(std::uint32_t(sheetWidth), std::uint32_t(sheetHeight), rowFromTop,
                                      image::Black::Transparent, error);
    if (!png) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), error.c_str());
        return kRefused;
    }
    std::string json;
    if (!dataPath.empty()) {
        std::vector<SheetFrame> frames;
        for (std::size_t i = 0; i < count; ++i) {
            const SheetRect rect{std::int64_t(i % columns * frameWidth), std::int64_t(i / columns * frameRows),
                                 frameWidth, frameRows};
            frames.push_back({FrameFileName(i, count, ".png"), rect});
        }
        json = SheetJson(frames, ImageNameFrom(dataPath, output), std::uint32_t(sheetWidth), std::uint32_t(sheetHeight));
    }
    // Both files are made before either is written: a refusal leaves both as they were.
    if (!WriteWholeFile(io, output, *png, ExistingFile::Replace)) return kRefused;
    if (!dataPath.empty() &&
        !WriteWholeFile(io, dataPath, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()),
                        ExistingFile::Replace))
        return kRefused;
    std::fprintf(io.out, "%s: %zu frames of %s in %zu x %zu\n", output.c_str(), count, SizeText(frame).c_str(), columns,
                 gridRows);
    return kDone;
}
