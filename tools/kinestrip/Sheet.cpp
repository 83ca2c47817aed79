// kinestrip sheet: every frame of a strip in one PNG, in a grid, with the
// JSON that engines' sprite-sheet importers read.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "CommandSupport.h"
#include "SheetData.h"
#include "UsageErrors.h"
#include "bmp/BitmapFile.h"
#include "decoding/SizeText.h"
#include "export/SpriteSheet.h"
#include "image/PngWriter.h"
#include "kinestrip/KinestripReader.h"
#include "kinestrip/StripIndex.h"

using decoding::SizeText;
using kinestrip::FrameHeader;
using kinestrip::IndexedFrame;
using kinestrip::IndexStrip;
using kinestrip::KinestripReader;
using kinestrip::SheetRect;
using kinestrip::StripIndex;

namespace {

// The strip's frames, checked without reading their pixels: all whole,
// 24-bit and of one size. Returns the number of frames, or 0 having said why.
std::size_t CheckFrames(const CommandOutput& io, const std::string& input, FrameHeader& first) {
    // Counts the headers as they arrive, so that the first frame that is not 24-bit can be kept
    // with its index. The callback cannot stop the scan; it only ignores later ones once not24Bits
    // is set.
    std::uint64_t seen = 0;
    std::optional<IndexedFrame> not24Bits;
    const StripIndex index = IndexStrip(input, {.startsKept = 0, .each = [&](const FrameHeader& header, std::uint64_t) {
                                                    if (!not24Bits && !Is24BitFrame(header))
                                                        not24Bits = IndexedFrame{seen, header};
                                                    ++seen;
                                                }});
    if (!index.Readable()) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), index.error.c_str());
        return 0;
    }
    // The first fault in file order is the one named.
    const std::uint64_t otherAt = index.otherSize ? index.otherSize->index : index.frames;
    // When all frames have one size, otherAt is the number of frames, one past the last index, so
    // a frame that is not 24-bit is still named. On a tie the depth wins: if frame 3 is both of
    // another size and not 24-bit, 3 <= 3 reports its depth.
    if (not24Bits && not24Bits->index <= otherAt) {
        const FrameHeader& header = not24Bits->header;
        std::fprintf(io.err, "kinestrip: %s: frame %ju (%s, %u bits, %u bytes) is not a 24-bit frame\n", input.c_str(),
                     std::uintmax_t(not24Bits->index), SizeText(header).c_str(), header.bitCount, header.imageSize);
        return 0;
    }
    // Also reached when a frame that is not 24-bit exists but lies after the first one of another
    // size.
    if (index.otherSize) {
        std::fprintf(io.err, "kinestrip: %s: frames of different sizes: frame %ju is %s, frame 0 is %s\n",
                     input.c_str(), std::uintmax_t(otherAt), SizeText(index.otherSize->header).c_str(),
                     SizeText(index.first->header).c_str());
        return 0;
    }
    // Tested after the faults of single frames because the cut record lies behind the whole ones;
    // wholeLength is the byte where it starts.
    if (!index.WellFormed()) {
        std::fprintf(io.err, "kinestrip: %s: cut short: the record at byte %ju runs past the end of the file\n",
                     input.c_str(), std::uintmax_t(index.wholeLength));
        return 0;
    }
    // An empty strip has no fault to name above, yet the caller takes 0 as a refusal already
    // explained, so the reason has to be printed here.
    if (!index.first) {
        std::fprintf(io.err, "kinestrip: %s: no frames\n", input.c_str());
        return 0;
    }
    // Written only on success. The frames now agree in size and are 24-bit, so the first header
    // can stand for them all when the caller sizes its buffers.
    first = index.first->header;
    return std::size_t(index.frames);
}

// The sheet's name as the JSON file beside it finds it.
std::string ImageNameFrom(const std::string& json, const std::string& image) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path from = fs::absolute(fs::path(json), error).parent_path();
    const fs::path to = fs::absolute(fs::path(image), error);
    // Worked out from the path text alone, so the image need not exist yet. With the JSON at
    // /w/out/data/a.json and the image at /w/out/a.png, from is /w/out/data and the result is
    // ../a.png.
    const fs::path relative = to.lexically_normal().lexically_relative(from.lexically_normal());
    // An empty path means there is no relative way from one to the other; the name is then used as
    // it was given.
    return error || relative.empty() ? image : relative.string();
}

// The sheet with --pack: each frame trimmed to what is not black, identical
// frames stored once, the pictures packed; the JSON says where each frame's
// picture lies in it.
int RunPackedSheet(const CommandOutput& io, const std::string& input, const std::string& output,
                   const std::string& dataPath, file::NewOutputs& outputs, std::span<const std::string> outputPaths) {
    // Each step runs only if the one before it succeeded, and all report through this one string.
    // Whichever fails, png stays empty and the single test below prints the reason.
    std::string error;
    std::vector<exports::Animation> strip;
    std::optional<exports::SpriteSheet> sheet;
    std::optional<std::vector<std::uint8_t>> png;
    if (std::filesystem::is_directory(input))
        error = input + ": not a kinestrip file";
    else if (exports::ReadSource(input, strip, error))
        sheet = exports::LayOutSheet(std::move(strip), exports::SheetKind::Packed, {}, 0, error);
    if (sheet) png = exports::EncodeSheet(*sheet, error);
    if (!png) {
        std::fprintf(io.err, "kinestrip: %s\n", error.c_str());
        return kRefused;
    }
    // Counts frames, not stored pictures: identical frames share a picture, so places can be
    // shorter than frames.
    const std::size_t count = sheet->frames.size();
    std::string json;
    if (!dataPath.empty()) {
        std::vector<SheetFrame> frames;
        for (std::size_t i = 0; i < count; ++i) {
            // The picture number leads to the place in the sheet, so two identical frames get
            // entries of their own in the JSON with the same rectangle.
            const exports::SheetFrame& frame = sheet->frames[i];
            const exports::Rect& place = sheet->places[frame.picture];
            SheetFrame described{FrameFileName(i, count, ".png"), {place.x, place.y, place.width, place.height}, {}};
            // A frame that was not trimmed leaves trim empty, and SheetJson then describes its
            // rectangle as the full frame.
            if (frame.Trimmed())
                described.trim = kinestrip::SheetTrim{{frame.box.x, frame.box.y, frame.box.width, frame.box.height},
                                                      frame.sourceWidth,
                                                      frame.sourceHeight};
            frames.push_back(std::move(described));
        }
        json = SheetJson(frames, ImageNameFrom(dataPath, output), sheet->width, sheet->height);
    }
    // These are views into png and json, which must stay alive and unchanged until WriteOutputs
    // returns. Their order has to match outputPaths: the image, then the data.
    std::vector<std::span<const std::uint8_t>> contents = {*png};
    if (!dataPath.empty())
        contents.push_back(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    if (!WriteOutputs(io, outputs, outputPaths, contents)) return kRefused;
    // The size printed is the first frame's before trimming. Ten frames with seven distinct
    // pictures are reported as 10 frames, 7 stored.
    const exports::SheetFrame& first = sheet->frames.front();
    std::fprintf(io.out, "%s: %zu frame%s of %s packed in %s, %zu stored\n", output.c_str(), count,
                 count == 1 ? "" : "s", decoding::SizeText(first.sourceWidth, first.sourceHeight).c_str(),
                 decoding::SizeText(sheet->width, sheet->height).c_str(), sheet->places.size());
    return kDone;
}

}  // namespace

// Parses the arguments and checks the outputs, then either hands over to RunPackedSheet or builds
// the grid itself: CheckFrames vets the headers, the grid's shape is fixed and bounded, and the
// encoder pulls the sheet's rows through rowFromTop. The finished contents go to WriteOutputs as
// the last step that can fail.
int RunSheet(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText = "usage: kinestrip sheet FILE.ks OUT.png [--columns N | --pack] [--data OUT.json]\n"
                                  "Writes every frame of FILE.ks into one PNG, in a grid of N columns (a\n"
                                  "near-square grid by default) filled row by row from the top left, and with\n"
                                  "--data a JSON description in the array layout of sprite-sheet importers: each\n"
                                  "frame's file name, rectangle, source size and a duration of 100 ms. The\n"
                                  "frames must be whole 24-bit frames of one size. With --pack each frame is\n"
                                  "trimmed to what is not black (black is marked transparent), identical frames\n"
                                  "are stored once and packed tightly, and the JSON gives each frame's place in\n"
                                  "its full frame. OUT.png and OUT.json are replaced whole and together, or\n"
                                  "both left as they were when the strip is refused or either cannot be written.\n";
    if (AsksForHelp(args)) return Usage(io, true, kText);
    std::vector<std::string> files;
    // Zero means that no --columns was given; the parser accepts nothing below 1, so the two
    // cannot be confused.
    long columnsAsked = 0;
    std::string dataPath;
    bool pack = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option that needs a value but stands last misses its own branch and falls to the one
        // for unknown options. Otherwise the next argument is taken as the value even if it starts
        // with a dash.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--columns" && hasValue) {
            if (!ParseBounded(args[++i], 1, bmp::kMaxDimension, columnsAsked))
                return UsageError(io, NumberRange("--columns", args[i], 1, bmp::kMaxDimension), kText);
        } else if (args[i] == "--data" && hasValue) {
            dataPath = args[++i];
        } else if (args[i] == "--pack") {
            pack = true;
        } else if (args[i].starts_with("-") && args[i].size() > 1) {
            // A lone "-" does not come here; it is kept as a file name.
            return UsageError(io, UnknownOption(args[i], {"--columns", "--pack", "--data"}), kText);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return WrongArguments(io, files, {}, "FILE.ks OUT.png", kText);
    if (pack && columnsAsked > 0)
        return UsageError(io, "--pack lays the frames out itself: --columns goes without it", kText);
    const std::string& input = files[0];
    const std::string& output = files[1];
    // The order set here, image before data, is the one contents must follow at the end.
    std::vector<std::string> outputPaths = {output};
    if (!dataPath.empty()) outputPaths.push_back(dataPath);
    file::NewOutputs outputs;
    // Done before the strip is read, so that a refused output costs no reading or encoding. The
    // strip's own path is passed along with the outputs.
    if (!CheckOutputs(io, outputs, outputPaths, std::span(files).first(1))) return kRefused;
    if (pack) return RunPackedSheet(io, input, output, dataPath, outputs, outputPaths);

    FrameHeader frame;
    const std::size_t count = CheckFrames(io, input, frame);
    if (count == 0) return kRefused;
    // More columns than frames would only add empty ones, so 8 asked for 3 frames gives 3. By
    // default 10 frames give ceil(3.16) = 4 columns and, rounded up below, (10 + 3) / 4 = 3 rows
    // with two cells left over. As count is at least 1, columns is never 0.
    const std::size_t columns = columnsAsked > 0 ? std::min(std::size_t(columnsAsked), count)
                                                 : std::size_t(std::ceil(std::sqrt(double(count))));
    const std::size_t gridRows = (count + columns - 1) / columns;
    const std::uint32_t frameWidth = std::uint32_t(frame.width);
    const std::uint32_t frameRows = std::uint32_t(bmp::RowsOf(frame.height));
    // Multiplied in 64 bits so that a large product reaches the limit check instead of wrapping at
    // 32. It is narrowed for FrameRowBytes only after the width has passed its own test.
    const std::uint64_t sheetWidth = columns * std::uint64_t(frameWidth);
    const std::uint64_t sheetHeight = gridRows * std::uint64_t(frameRows);
    // Kept within what the readers take, so that the sheet can be cut back into a strip.
    if (sheetWidth > std::uint64_t(bmp::kMaxDimension) || sheetHeight > std::uint64_t(bmp::kMaxDimension) ||
        bmp::FrameRowBytes(std::int32_t(sheetWidth)) * sheetHeight > bmp::kMaxFrameBytes) {
        std::fprintf(io.err, "kinestrip: %s: a sheet of %s frames of %s would be %s pixels, more than %s or 1 GiB\n",
                     input.c_str(), SizeText(columns, gridRows).c_str(), SizeText(frame).c_str(),
                     SizeText(std::int64_t(sheetWidth), std::int64_t(sheetHeight)).c_str(),
                     SizeText(bmp::kMaxDimension, bmp::kMaxDimension).c_str());
        return kRefused;
    }

    // One row of the grid is held at a time: its frames, then the sheet's rows
    // across them.
    KinestripReader reader;
    if (!reader.Open(input)) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), reader.Error().c_str());
        return kRefused;
    }
    // One buffer for each column, refilled for every row of the grid, so memory grows with the
    // columns and not with the number of frames. Ten frames in four columns are loaded as 4, 4 and
    // 2.
    std::vector<std::vector<std::uint8_t>> blocks(columns, std::vector<std::uint8_t>(frame.imageSize));
    // Three bytes a pixel, without padding. Every call of rowFromTop overwrites this buffer, so
    // the span it returns holds good only until the next call.
    std::vector<std::uint8_t> sheetRow(std::size_t(sheetWidth) * 3);
    // Frames taken from the reader in the current pass; above zero at row 0, it also tells a
    // repeated pass from the first.
    std::size_t framesRead = 0;
    std::string error;
    // Rows must be asked for in order from 0, because the reader only moves forward and frames are
    // loaded at the first row of each grid row. A failure is told by an empty span with error set.
    auto rowFromTop = [&](std::uint32_t row) -> std::span<const std::uint8_t> {
        // The encoder counts the colours first, then goes over the rows again.
        if (row == 0 && framesRead > 0) {
            // Opening the path again takes the reader back to the first record, and the count must
            // restart with it, or the loading loop below would stop too early.
            framesRead = 0;
            if (!reader.Open(input)) {
                error = reader.Error();
                return {};
            }
        }
        const std::uint32_t inFrame = row % frameRows;
        if (inFrame == 0) {
            // In the last grid row this can stop before the last column, leaving those blocks with
            // pixels of the row above. The copying below therefore goes by the frame's index and
            // not by what a block holds.
            for (std::size_t column = 0; column < columns && framesRead < count; ++column, ++framesRead) {
                // The image size must match the first frame's, since the blocks were allocated to
                // that size.
                FrameHeader header;
                // The file was checked; it may have changed since.
                if (reader.NextHeader(header) != KinestripReader::Step::Record || header.imageSize != frame.imageSize ||
                    !reader.ReadBlock(blocks[column])) {
                    error = "frame " + std::to_string(framesRead) + " changed while it was read";
                    return {};
                }
            }
        }
        // With frames 32 rows high in 4 columns, row 70 is row 6 within grid row 2, whose first
        // frame is 8. If there are 10 frames, columns 0 and 1 show frames 8 and 9 and the other
        // two are filled with zeros.
        const std::size_t firstFrame = std::size_t(row / frameRows) * columns;
        for (std::size_t column = 0; column < columns; ++column) {
            std::uint8_t* to = sheetRow.data() + column * frameWidth * 3;
            if (firstFrame + column < count) {
                const bmp::FrameView block{frame.width, frame.height, blocks[column]};
                const std::span<const std::uint8_t> from = block.pixelsFromTop(inFrame);
                std::copy(from.begin(), from.end(), to);
            } else {
                // Cleared rather than skipped, because sheetRow still holds what the previous call
                // put there.
                std::fill(to, to + frameWidth * 3, 0);  // the cells after the last frame
            }
        }
        return sheetRow;
    };
    // The string is shared: rowFromTop sets it through its capture and the encoder receives it as
    // an argument, so the message below serves failures of either.
    const auto png = image::EncodePng(std::uint32_t(sheetWidth), std::uint32_t(sheetHeight), rowFromTop, error,
                                      image::Colour{0, 0, 0});
    if (!png) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", input.c_str(), error.c_str());
        return kRefused;
    }
    std::string json;
    if (!dataPath.empty()) {
        std::vector<SheetFrame> frames;
        for (std::size_t i = 0; i < count; ++i) {
            // Frames run left to right, then down, just as rowFromTop places them. With 4 columns
            // of 32 by 32 frames, frame 6 lies at x = 6 % 4 * 32 = 64 and y = 6 / 4 * 32 = 32.
            const SheetRect rect{std::int64_t(i % columns * frameWidth), std::int64_t(i / columns * frameRows),
                                 frameWidth, frameRows};
            // The trim is left empty, so SheetJson marks the frame as not trimmed and gives its
            // own size as the source size.
            frames.push_back({FrameFileName(i, count, ".png"), rect});
        }
        json =
            SheetJson(frames, ImageNameFrom(dataPath, output), std::uint32_t(sheetWidth), std::uint32_t(sheetHeight));
    }
    // Both files are made before either is written, and replaced together.
    std::vector<std::span<const std::uint8_t>> contents = {*png};
    if (!dataPath.empty())
        contents.push_back(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    // Success is printed only after this returns true, so a failed write never leaves a line on
    // io.out claiming a sheet.
    if (!WriteOutputs(io, outputs, outputPaths, contents)) return kRefused;
    std::fprintf(io.out, "%s: %zu frame%s of %s in %s\n", output.c_str(), count, count == 1 ? "" : "s",
                 SizeText(frame).c_str(), SizeText(columns, gridRows).c_str());
    return kDone;
}
