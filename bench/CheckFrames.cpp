// Checks, before anything is timed, that an output holds exactly the given
// bitmaps' frames, byte for byte:
//   velmora_check_frames kinestrip OUT.ks A.bmp B.bmp ...
//     one record per bitmap: the header {width, height, 1, 24, 1, imageSize}
//     and the pixel rows as stored, with bytes 0 and 2 of every pixel exchanged
//   velmora_check_frames rgb24 OUT.raw A.bmp B.bmp ...
//     raw video: per bitmap its rows top row first, 3 bytes per pixel in
//     red, green, blue order, no fill bytes
//   velmora_check_frames png 'DIR/frame%04d.png' FIRST A.bmp B.bmp ...
//     one PNG file per bitmap, numbered from FIRST, decoding (by libspng) to
//     the bitmap's pixels
//   velmora_check_frames thumbnail THUMB.png SIZE A.bmp
//     the bitmap reduced to SIZE x SIZE, every pixel the rounded mean of the
//     block it covers (the bitmap square, its side a multiple of SIZE)
// The bitmaps must be uncompressed 24-bit ones with a positive height, as
// velmora_gen_bitmaps writes them. Exit status 0 when the output is right.

#include "BenchBitmap.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A Kinestrip frame keeps its record header and the fill bytes of its rows; an Rgb24 frame is bare
// pixels, which the PNG and thumbnail checks use as their reference too.
enum class Format { Kinestrip, Rgb24 };

// Skip ends ReadBitmap after the header and size checks, enough to work out a frame's length
// without loading its pixels.
enum class Pixels { Skip, Read };

struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Set even when the block is skipped, so that FrameBytes can work from the headers alone.
    std::size_t blockBytes = 0;
    std::vector<std::uint8_t> block;  // the stored rows, bottom row first; empty when skipped
};

// False when the file ends early: gcount tells how many bytes really arrived.
bool ReadExactly(std::ifstream& in, std::span<std::uint8_t> out) {
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<std::size_t>(in.gcount()) == out.size();
}

// Tells the reason on stderr and returns nothing when the bitmap cannot be used, so callers just
// stop. The stated sizes are checked before anything is allocated from them.
std::optional<Bitmap> ReadBitmap(const std::string& path, Pixels pixels) {
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    std::array<std::uint8_t, bench::kPixelOffset> headers{};
    if (error || !in || !ReadExactly(in, headers)) {
        std::cerr << path << ": cannot read its headers\n";
        return std::nullopt;
    }
    const std::size_t info = bench::kFileHeaderBytes;
    Bitmap bitmap;
    // The signed casts bring out the negative height of a top-down bitmap, which the test for a
    // height below 1 then refuses.
    bitmap.width = static_cast<std::int32_t>(bench::LoadLe32(headers, info + 4));
    bitmap.height = static_cast<std::int32_t>(bench::LoadLe32(headers, info + 8));
    const std::uint32_t offset = bench::LoadLe32(headers, 10);
    if (bench::LoadLe16(headers, info + 14) != 24 || bench::LoadLe32(headers, info + 16) != 0 || bitmap.width < 1 ||
        bitmap.width > bench::kMaxDimension || bitmap.height < 1 || bitmap.height > bench::kMaxDimension) {
        std::cerr << path << ": not an uncompressed bottom-up 24-bit bitmap of at most " << bench::kMaxDimension
                  << " pixels a side\n";
        return std::nullopt;
    }
    // Fill bytes count: a row of 5 pixels is 15 bytes stored as 16, so 5 x 2 pixels make a block
    // of 32. The bounds just checked keep the block at or below 805,306,368 bytes, which fits a
    // 32-bit size field.
    bitmap.blockBytes = bench::RowBytes24(bitmap.width) * static_cast<std::size_t>(bitmap.height);
    // The sum is made in uintmax_t, since a large 32-bit offset could otherwise wrap round and
    // seem to fit.
    if (offset < bench::kPixelOffset || fileSize < std::uintmax_t{offset} + bitmap.blockBytes) {
        std::cerr << path << ": its pixels do not fit in the file\n";
        return std::nullopt;
    }
    if (pixels == Pixels::Skip) {
        return bitmap;
    }
    bitmap.block.resize(bitmap.blockBytes);
    // The pixels may start later than the 54 header bytes already read, so go to the offset the
    // file states.
    in.seekg(offset);
    if (!ReadExactly(in, bitmap.block)) {
        std::cerr << path << ": cannot read its pixels\n";
        return std::nullopt;
    }
    return bitmap;
}

// What the output must hold for one bitmap.
std::vector<std::uint8_t> ExpectedFrame(const Bitmap& bitmap, Format format) {
    const std::size_t width = static_cast<std::size_t>(bitmap.width);
    const std::size_t rows = static_cast<std::size_t>(bitmap.height);
    const std::size_t rowBytes = bench::RowBytes24(bitmap.width);
    std::vector<std::uint8_t> frame;
    if (format == Format::Kinestrip) {
        frame.assign(bench::kFrameHeaderBytes + bitmap.block.size(), 0);
        // For 5 x 2 pixels this is 5, 2, 1, 24, 1, 32: the last field is the block with its fill
        // bytes, without these 24 header bytes.
        const std::array<std::uint32_t, 6> header = {
            static_cast<std::uint32_t>(bitmap.width),       static_cast<std::uint32_t>(bitmap.height), 1, 24, 1,
            static_cast<std::uint32_t>(bitmap.block.size())};
        for (std::size_t i = 0; i < header.size(); ++i) {
            bench::StoreLe32(frame, 4 * i, header[i]);
        }
        std::copy(bitmap.block.begin(), bitmap.block.end(), frame.begin() + bench::kFrameHeaderBytes);
        for (std::size_t row = 0; row < rows; ++row) {
            const std::size_t start = bench::kFrameHeaderBytes + row * rowBytes;
            // Stops at the last pixel, so the fill bytes after it stay as the bitmap stored them
            // and are compared too.
            for (std::size_t x = 0; x < width; ++x) {
                std::swap(frame[start + 3 * x], frame[start + 3 * x + 2]);
            }
        }
    } else {
        frame.assign(width * 3 * rows, 0);
        for (std::size_t row = 0; row < rows; ++row) {
            // Stored rows run from the bottom, so with 3 rows the targets 0, 1, 2 take the stored
            // rows 2, 1, 0. The strides differ as well: at width 5, source rows lie 16 bytes apart
            // and target rows 15.
            const std::uint8_t* source = bitmap.block.data() + (rows - 1 - row) * rowBytes;
            std::uint8_t* target = frame.data() + row * width * 3;
            for (std::size_t x = 0; x < width; ++x) {
                // The bitmap stores blue first, so the outer two bytes trade places.
                target[3 * x] = source[3 * x + 2];
                target[3 * x + 1] = source[3 * x + 1];
                target[3 * x + 2] = source[3 * x];
            }
        }
    }
    return frame;
}

// Must agree with the length of what ExpectedFrame returns, or Check would refuse a right output
// by its size. For 5 x 2 pixels: 24 + 32 = 56 bytes as Kinestrip, 5 * 3 * 2 = 30 as Rgb24.
std::size_t FrameBytes(const Bitmap& bitmap, Format format) {
    return format == Format::Kinestrip
               ? bench::kFrameHeaderBytes + bitmap.blockBytes
               : static_cast<std::size_t>(bitmap.width) * 3 * static_cast<std::size_t>(bitmap.height);
}

// Reads the headers of every bitmap first so that a wrong size is reported
// as such, then compares frame by frame, holding one bitmap at a time.
int Check(Format format, const std::string& outputPath, std::span<char*> bitmapPaths) {
    std::uintmax_t expectedSize = 0;
    for (char* path : bitmapPaths) {
        const std::optional<Bitmap> bitmap = ReadBitmap(path, Pixels::Skip);
        if (!bitmap) {
            return 1;
        }
        expectedSize += FrameBytes(*bitmap, format);
    }
    std::error_code error;
    const std::uintmax_t outputSize = std::filesystem::file_size(outputPath, error);
    if (error) {
        std::cerr << outputPath << ": missing\n";
        return 1;
    }
    // The loop below reads just the bytes it expects, so extra bytes after the last frame would go
    // unnoticed without this test.
    if (outputSize != expectedSize) {
        std::cerr << outputPath << ": " << outputSize << " bytes, expected " << expectedSize << " for "
                  << bitmapPaths.size() << " frames\n";
        return 1;
    }
    std::ifstream output(outputPath, std::ios::binary);
    std::vector<std::uint8_t> actual;
    for (std::size_t index = 0; index < bitmapPaths.size(); ++index) {
        const std::optional<Bitmap> bitmap = ReadBitmap(bitmapPaths[index], Pixels::Read);
        if (!bitmap) {
            return 1;
        }
        const std::vector<std::uint8_t> expected = ExpectedFrame(*bitmap, format);
        // The output is read straight through, each frame starting where the one before ended;
        // sizing the buffer per frame lets the bitmaps differ in size.
        actual.resize(expected.size());
        if (!ReadExactly(output, actual)) {
            std::cerr << outputPath << ": cannot read frame " << index + 1 << "\n";
            return 1;
        }
        // The position told is counted from 0 within the frame; in a Kinestrip frame, 0 to 23 fall
        // in the record header and 24 is the first pixel byte.
        const auto wrong = std::mismatch(expected.begin(), expected.end(), actual.begin()).first;
        if (wrong != expected.end()) {
            std::cerr << outputPath << ": frame " << index + 1 << " (" << bitmapPaths[index] << ") differs at byte "
                      << (wrong - expected.begin()) << " of the frame\n";
            return 1;
        }
    }
    return 0;
}

// The pixels of a PNG file as rows of red, green, blue from the top.
std::optional<std::vector<std::uint8_t>> DecodePng(const std::string& path, std::uint32_t& width,
                                                   std::uint32_t& height) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file(error ? 0 : size);
    // Frees the context on each way out. It is declared after the file's bytes, and so goes before
    // them, because libspng reads from that buffer and keeps no copy.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    std::size_t bytes = 0;
    // The order matters: the tests stop at the first failure, and libspng needs the buffer set
    // before it can give the header or the decoded size.
    if (error || !in || !ReadExactly(in, file) || !context ||
        spng_set_png_buffer(context.get(), file.data(), file.size()) != 0 ||
        spng_get_ihdr(context.get(), &header) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGB8, &bytes) != 0) {
        std::cerr << path << ": not a PNG file libspng reads\n";
        return std::nullopt;
    }
    std::vector<std::uint8_t> pixels(bytes);
    // RGB8 asks for three bytes a pixel whatever colour type the file has, so the result can be
    // compared directly with an Rgb24 frame.
    if (spng_decode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_RGB8, 0) != 0) {
        std::cerr << path << ": libspng cannot decode it\n";
        return std::nullopt;
    }
    // Set on success alone; after a failure the caller's values are as they were.
    width = header.width;
    height = header.height;
    return pixels;
}

// Stops at the first file that fails. With first 1 and the pattern "frame%04d.png", the bitmap at
// index 2 is checked against frame0003.png.
int CheckPngs(const std::string& pattern, int first, std::span<char*> bitmapPaths) {
    for (std::size_t index = 0; index < bitmapPaths.size(); ++index) {
        char name[4096];
        std::snprintf(name, sizeof name, pattern.c_str(), first + static_cast<int>(index));
        const std::optional<Bitmap> bitmap = ReadBitmap(bitmapPaths[index], Pixels::Read);
        std::uint32_t width = 0, height = 0;
        // A bitmap that failed leaves pixels empty too, so one test covers both failures; the
        // reader that failed has already told why.
        const auto pixels = bitmap ? DecodePng(name, width, height) : std::nullopt;
        if (!pixels) return 1;
        // Equal bytes are not enough: 2 x 6 and 4 x 3 pixels both take 36 bytes, so the sides are
        // compared as well.
        if (width != static_cast<std::uint32_t>(bitmap->width) ||
            height != static_cast<std::uint32_t>(bitmap->height) || *pixels != ExpectedFrame(*bitmap, Format::Rgb24)) {
            std::cerr << name << ": not the pixels of " << bitmapPaths[index] << "\n";
            return 1;
        }
    }
    return 0;
}

// Works out each thumbnail pixel anew from the full bitmap and wants an exact match in all three
// channels.
int CheckThumbnail(const std::string& thumbPath, std::uint32_t size, const std::string& bitmapPath) {
    const std::optional<Bitmap> bitmap = ReadBitmap(bitmapPath, Pixels::Read);
    std::uint32_t width = 0, height = 0;
    const auto pixels = bitmap ? DecodePng(thumbPath, width, height) : std::nullopt;
    if (!pixels) return 1;
    const std::vector<std::uint8_t> source = ExpectedFrame(*bitmap, Format::Rgb24);
    const std::uint32_t side = static_cast<std::uint32_t>(bitmap->width);
    // A size of 0 must be caught before the remainder is taken, as it would divide by zero.
    if (bitmap->height != bitmap->width || size == 0 || side % size != 0 || width != size || height != size) {
        std::cerr << thumbPath << ": " << width << " x " << height << ", expected " << size << " x " << size
                  << " from a square of a multiple of it\n";
        return 1;
    }
    // A side of 256 reduced to 128 gives blocks of 2 x 2 pixels.
    const std::uint32_t block = side / size;
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x)
            for (std::uint32_t channel = 0; channel < 3; ++channel) {
                // The 32-bit index into source cannot wrap: ReadBitmap allows a side of at most
                // 16384, and 16384 * 16384 * 3 is 805,306,368.
                std::uint64_t sum = 0;
                for (std::uint32_t by = 0; by < block; ++by)
                    for (std::uint32_t bx = 0; bx < block; ++bx)
                        sum += source[((y * block + by) * side + x * block + bx) * 3 + channel];
                const std::uint64_t count = std::uint64_t{block} * block;
                // Adding half the count rounds to the nearest, halves upwards: 10, 10, 11, 11 sum
                // to 42, and (42 + 2) / 4 is 11 for a mean of 10.5.
                if ((*pixels)[(y * size + x) * 3 + channel] != (sum + count / 2) / count) {
                    std::cerr << thumbPath << ": pixel " << x << ", " << y << " is not the mean of its block\n";
                    return 1;
                }
            }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    // With too few arguments, png and thumbnail fall through to the usage message, since neither
    // is a mode accepted there.
    if (mode == "png" && argc >= 5)
        return CheckPngs(argv[2], std::atoi(argv[3]), std::span(argv + 4, static_cast<std::size_t>(argc - 4)));
    // A SIZE that is not a number becomes 0, which CheckThumbnail refuses.
    if (mode == "thumbnail" && argc == 5)
        return CheckThumbnail(argv[2], static_cast<std::uint32_t>(std::atoi(argv[3])), argv[4]);
    if (argc < 4 || (mode != "kinestrip" && mode != "rgb24")) {
        std::cerr << "usage: velmora_check_frames kinestrip|rgb24 OUTPUT BITMAP...\n"
                     "       velmora_check_frames png PATTERN FIRST BITMAP...\n"
                     "       velmora_check_frames thumbnail THUMB.png SIZE BITMAP\n";
        // 2 marks a wrong call, apart from the 1 of a failed check.
        return 2;
    }
    const Format format = mode == "kinestrip" ? Format::Kinestrip : Format::Rgb24;
    return Check(format, argv[2], std::span(argv + 3, static_cast<std::size_t>(argc - 3)));
}
