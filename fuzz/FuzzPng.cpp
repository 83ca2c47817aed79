// Any bytes as a PNG file: decoded from memory (by our reader of the
// commonest kinds where it takes the file, and by libspng alone) and from a
// file, which must all agree, and then turned into a record by the
// converter itself, which must agree with the decoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "file/PosixFile.h"
#include "fuzz/MemoryFile.h"
#include "image/PngFile.h"
#include "kinestrip/Converter.h"
#include "kinestrip/FrameHeader.h"

using kinestrip::AppendBitmapFrameList;
using kinestrip::EncodeFrameHeader;
using kinestrip::FrameResult;
using kinestrip::kFrameHeaderBytes;
using kinestrip::MakeFrameHeader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    decoding::Problem problem;
    std::optional<image::PngPicture> picture;
    try {
        picture = image::DecodePng(file, problem);
    } catch (const std::bad_alloc&) {
        return 0;  // a frame within the limits that this run had not the memory for
    }
    if (picture) {
        // What the reader promises: a picture within the limits, its frame whole.
        const image::PngHeader& header = picture->header;
        if (header.width <= 0 || header.height <= 0 || header.width > bmp::kMaxDimension ||
            header.height > bmp::kMaxDimension)
            __builtin_trap();
        if (picture->frame.size() != bmp::FrameBytes(header.width, header.height)) __builtin_trap();
    } else if (problem.reason.empty()) {
        __builtin_trap();
    }

    // libspng alone: the same picture or the same refusal, word for word.
    decoding::Problem libspngProblem;
    std::optional<image::PngPicture> byLibspng;
    try {
        byLibspng = image::DecodePng(file, libspngProblem, {}, image::PngRows::Libspng);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (byLibspng.has_value() != picture.has_value()) __builtin_trap();
    if (byLibspng ? byLibspng->frame != picture->frame
                  : libspngProblem.kind != problem.kind || libspngProblem.reason != problem.reason)
        __builtin_trap();

    const MemoryFile png("png"), strip("strip");
    png.Write(data, size);
    // The same bytes read from a file (whole, or in pieces): the same picture or the same refusal.
    int error = 0;
    const file::PosixFile opened = file::PosixFile::OpenForReading(png.Path(), error);
    if (!opened.IsOpen()) __builtin_trap();
    decoding::Problem fileProblem;
    std::optional<image::PngPicture> fromFile;
    try {
        fromFile = image::DecodePngFile(opened, size, fileProblem);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (fromFile.has_value() != picture.has_value()) __builtin_trap();
    if (fromFile ? fromFile->frame != picture->frame : fileProblem.kind != problem.kind) __builtin_trap();

    // The converter on the same bytes: a record exactly when the decoder gives
    // a frame, and then the record is that frame.
    const std::vector<std::string> paths = {png.Path()};
    const std::vector<FrameResult> results = AppendBitmapFrameList(strip.Path(), paths);
    if (results.size() != 1) __builtin_trap();
    const std::vector<std::uint8_t> record = strip.Read();
    if (!results[0].Written()) {
        if (!record.empty() || results[0].reason.empty()) __builtin_trap();
        // Not a PNG at all goes to the bitmap reader, which may take it.
        if (picture) __builtin_trap();
        return 0;
    }
    if (!image::IsPng(file)) return 0;
    if (!picture || record.size() != kFrameHeaderBytes + picture->frame.size()) __builtin_trap();
    const auto header = EncodeFrameHeader(MakeFrameHeader(picture->header.width, picture->header.height));
    if (!std::equal(header.begin(), header.end(), record.begin())) __builtin_trap();
    if (!std::equal(picture->frame.begin(), picture->frame.end(), record.begin() + kFrameHeaderBytes)) __builtin_trap();
    return 0;
}
