// Our reader of PNG image data against libspng on the same files: every
// filter type for pixels of 1 to 4 bytes and widths 1 to 33, colour keys,
// image data split oddly; and files it must leave to libspng (damaged,
// holding more or less than their rows, chunks after the image data), where
// the reading as a whole must still give what libspng alone gives.
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bmp/BitmapFile.h"
#include "image/PngFile.h"
#include "image/PngImageData.h"
#include "support/PngBuilder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An 8-bit picture, top row first.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t colourType = 6;
    Bytes samples;
};

int BytesPerPixel(std::uint8_t colourType) {
    return colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
}

Picture Noise(std::uint32_t width, std::uint32_t height, std::uint8_t colourType, bool repeatFirstPixel) {
    Picture picture{width, height, colourType, {}};
    const int bpp = BytesPerPixel(colourType);
    std::uint32_t state = width * 7919u + height * 104729u + colourType;
    for (std::uint32_t pixel = 0; pixel < width * height; ++pixel)
        for (int channel = 0; channel < bpp; ++channel) {
            state = state * 1664525u + 1013904223u;
            // Every third pixel the colour of the first, for a colour key to hit.
            const bool repeat = repeatFirstPixel && pixel % 3 == 2;
            picture.samples.push_back(repeat ? picture.samples[std::size_t(channel)] : std::uint8_t(state >> 24));
        }
    return picture;
}

// The rows as the format stores them: each row filtered by filterOf(row),
// after its filter byte. The predictors as the format defines them.
template <typename FilterOf>
Bytes Filtered(const Picture& picture, FilterOf filterOf) {
    const int bpp = BytesPerPixel(picture.colourType);
    const std::size_t rowBytes = std::size_t(picture.width) * bpp;
    Bytes out;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t filter = filterOf(y);
        out.push_back(filter);
        const std::uint8_t* row = picture.samples.data() + y * rowBytes;
        const std::uint8_t* up = y > 0 ? row - rowBytes : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= std::size_t(bpp) ? row[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= std::size_t(bpp) ? up[i - bpp] : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            const int predictors[] = {0, a, b, (a + b) / 2, paeth};
            out.push_back(std::uint8_t(row[i] - predictors[filter % 5]));
        }
    }
    return out;
}

Bytes Zlib(const Bytes& raw, int windowBits = 15) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&stream, uLong(raw.size())));
    stream.next_in = const_cast<std::uint8_t*>(raw.data());
    stream.avail_in = uInt(raw.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void AppendChunk(Bytes& file, const char* type, const Bytes& data) {
    const std::size_t at = file.size();
    file.resize(at + 8);
    PutBigEndian32(file, at, std::uint32_t(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    std::memcpy(file.data() + at + 4, type, 4);
    file.resize(file.size() + 4);
    PutBigEndian32(file, file.size() - 4, ChunkCrc(file.data() + at + 4, data.size() + 4));
}

// A file and where its first image data chunk starts.
struct File {
    Bytes bytes;
    std::size_t firstChunk = 0;
};

// The stream cut into image data chunks of the sizes given in turn (0 for
// a chunk of no data), with a transparency chunk before them and any other
// chunk after them, where given.
File Assemble(const Picture& picture, const Bytes& stream, const std::vector<std::size_t>& pieces = {8192},
              const Bytes& transparency = {}, const char* chunkAfter = nullptr) {
    File file;
    file.bytes.assign(std::begin(image::kPngSignature), std::end(image::kPngSignature));
    Bytes header(13);
    header[8] = 8;
    header[9] = picture.colourType;
    AppendChunk(file.bytes, "IHDR", header);
    PutBigEndian32(file.bytes, 16, picture.width);
    PutBigEndian32(file.bytes, 20, picture.height);
    PutBigEndian32(file.bytes, 29, ChunkCrc(file.bytes.data() + 12, 17));
    if (!transparency.empty()) AppendChunk(file.bytes, "tRNS", transparency);
    file.firstChunk = file.bytes.size();
    std::size_t used = 0;
    for (std::size_t turn = 0; used < stream.size(); ++turn) {
        const std::size_t size = std::min(pieces[turn % pieces.size()], stream.size() - used);
        AppendChunk(file.bytes, "IDAT",
                    Bytes(stream.begin() + std::ptrdiff_t(used), stream.begin() + std::ptrdiff_t(used + size)));
        used += size;
    }
    if (chunkAfter) AppendChunk(file.bytes, chunkAfter, Bytes{'k', 0, 'v'});
    AppendChunk(file.bytes, "IEND", {});
    return file;
}

struct Reading {
    bool ours = false;  // whether our reader took the file
    std::optional<image::PngPicture> libspng;
    std::optional<image::PngPicture> fastest;
    decoding::Problem libspngProblem, fastestProblem;
};

// The file read by our reader alone, by libspng alone and as the reader
// reads it, with the frames and refusals of each.
Reading ReadEveryWay(const Bytes& file, std::size_t firstChunk, const std::optional<image::ColourKey>& key = {},
                     Bytes* oursFrame = nullptr) {
    Reading reading;
    reading.libspng = image::DecodePng(file, reading.libspngProblem, {}, image::PngRows::Libspng);
    reading.fastest = image::DecodePng(file, reading.fastestProblem);
    decoding::Problem headerProblem;
    const auto header = image::ReadPngHeader(file, headerProblem);
    if (!header || !image::ReadsImageData(*header)) return reading;
    Bytes frame(bmp::FrameRowBytes(header->width) * std::size_t(header->height));
    reading.ours = image::DecodeImageData(file, firstChunk, *header, key, frame);
    if (oursFrame) *oursFrame = frame;
    return reading;
}

// The colour key of a picture: its first pixel, as a transparency chunk
// holds it (16-bit samples) and as libspng gives it.
Bytes KeyChunk(const Picture& picture) {
    Bytes chunk;
    for (int channel = 0; channel < BytesPerPixel(picture.colourType); ++channel)
        chunk.insert(chunk.end(), {0, picture.samples[std::size_t(channel)]});
    return chunk;
}
image::ColourKey KeyOf(const Picture& picture) {
    const Bytes& s = picture.samples;
    return picture.colourType == 0 ? image::ColourKey{s[0], 0, 0, 0} : image::ColourKey{0, s[0], s[1], s[2]};
}

struct Kind {
    const char* name;
    std::uint8_t colourType;
    bool keyed;
};

TEST(PngImageData, EveryFilterPixelSizeAndWidthGivesLibspngsFrame) {
    const Kind kinds[] = {{"grey", 0, false}, {"grey keyed", 0, true}, {"grey alpha", 4, false},
                          {"rgb", 2, false},  {"rgb keyed", 2, true},  {"rgba", 6, false}};
    for (const Kind& kind : kinds)
        for (std::uint32_t width = 1; width <= 33; ++width) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(width) + " wide");
            // Six rows: every filter type, each over a row that has one above it, and paeth over none.
            const Picture picture = Noise(width, 6, kind.colourType, kind.keyed);
            const Bytes rows = Filtered(picture, [&](std::uint32_t y) { return std::uint8_t((y + width + 4) % 5); });
            const File file = Assemble(picture, Zlib(rows), {97}, kind.keyed ? KeyChunk(picture) : Bytes{});
            Bytes ours;
            const std::optional<image::ColourKey> key = kind.keyed ? std::optional(KeyOf(picture)) : std::nullopt;
            const Reading reading = ReadEveryWay(file.bytes, file.firstChunk, key, &ours);
            ASSERT_TRUE(reading.libspng) << reading.libspngProblem.reason;
            ASSERT_TRUE(reading.ours);
            ASSERT_TRUE(reading.fastest) << reading.fastestProblem.reason;
            const Bytes& expected = reading.libspng->frame;
            ASSERT_EQ(ours.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(ours[i], expected[i]) << "first wrong byte " << i << " of " << expected.size();
            EXPECT_EQ(reading.fastest->frame, expected);
        }
}

// A zlib stream with its Adler-32 wrong.
Bytes WithChecksumWrong(Bytes stream) {
    stream.back() ^= 0x5A;
    return stream;
}

// A zlib stream whose header declares a window of 2^bits bytes, its check bits mended.
Bytes WithWindowBits(Bytes stream, unsigned bits) {
    stream[0] = std::uint8_t((bits - 8) << 4 | 8);
    stream[1] = std::uint8_t(stream[1] & 0xE0);
    stream[1] = std::uint8_t(stream[1] + (31 - (stream[0] << 8 | stream[1]) % 31) % 31);
    return stream;
}

// A zlib stream whose deflate data starts with a block of the reserved type.
Bytes WithBlockTypeReserved(Bytes stream) {
    stream[2] = 0xFF;
    return stream;
}

Bytes WithFilterByte(Bytes rows, std::uint8_t filter) {
    rows[0] = filter;
    return rows;
}

std::size_t FirstIdatCrc(const File& file) {
    const std::size_t length = std::size_t(file.bytes[file.firstChunk + 2]) << 8 | file.bytes[file.firstChunk + 3];
    return file.firstChunk + 8 + length;
}

struct Oddity {
    const char* name;
    File file;
    bool ours;     // whether our reader takes it
    bool decodes;  // whether libspng gives a picture
};

TEST(PngImageData, FilesItLeavesToLibspngReadAsLibspngAloneReadsThem) {
    // More than the 512 bytes of the smallest window.
    const Picture rgba = Noise(33, 9, 6, false);
    const Bytes rows = Filtered(rgba, [](std::uint32_t y) { return std::uint8_t(y % 5); });
    const Bytes stream = Zlib(rows);
    // Rows of 1201 bytes, each the one above again: the stream reaches back a row.
    Picture repeated = Noise(300, 4, 6, false);
    for (std::ptrdiff_t row = 1; row < 4; ++row)
        std::copy_n(repeated.samples.begin(), 1200, repeated.samples.begin() + row * 1200);
    const Bytes repeatedRows = Filtered(repeated, [](std::uint32_t) { return std::uint8_t(0); });
    Bytes rowsAndMore = rows;
    rowsAndMore.insert(rowsAndMore.end(), 100, 7);
    Bytes rowsButOne(rows.begin(), rows.end() - (1 + 33 * 4));
    File cut = Assemble(rgba, stream, {40});
    cut.bytes.resize(cut.firstChunk + 30);
    File badCrc = Assemble(rgba, stream, {40});
    badCrc.bytes[FirstIdatCrc(badCrc)] ^= 1;
    File badEnd = Assemble(rgba, stream);
    badEnd.bytes.back() ^= 1;
    File noEnd = Assemble(rgba, stream);
    noEnd.bytes.resize(noEnd.bytes.size() - 12);
    const Oddity oddities[] = {
        {"one chunk", Assemble(rgba, stream, {1u << 20}), true, true},
        {"chunks of one byte", Assemble(rgba, stream, {1}), true, true},
        {"chunks of no data between", Assemble(rgba, stream, {0, 50, 0, 0, 7}), true, true},
        {"its Adler-32 wrong (not checked, as libspng is told)", Assemble(rgba, WithChecksumWrong(stream)), true, true},
        {"inflates to more than its rows", Assemble(rgba, Zlib(rowsAndMore)), false, true},
        {"inflates to a row less", Assemble(rgba, Zlib(rowsButOne)), false, false},
        {"a block of the reserved type", Assemble(rgba, WithBlockTypeReserved(stream)), false, false},
        {"a filter type beyond paeth", Assemble(rgba, Zlib(WithFilterByte(rows, 5))), false, false},
        {"a chunk's checksum wrong", badCrc, false, false},
        {"cut inside its image data", cut, false, false},
        {"no end chunk", noEnd, false, false},
        {"the end chunk's checksum wrong", badEnd, false, false},
        {"text after the image data", Assemble(rgba, stream, {8192}, {}, "tEXt"), false, true},
        {"a window smaller than its rows", Assemble(rgba, Zlib(rows, 9)), true, true},
        {"a window declared smaller than the distances it reaches",
         Assemble(repeated, WithWindowBits(Zlib(repeatedRows), 9)), true, true},
        {"a window larger than zlib allows", Assemble(rgba, WithWindowBits(stream, 16)), false, false},
    };
    for (const Oddity& oddity : oddities) {
        SCOPED_TRACE(oddity.name);
        const Reading reading = ReadEveryWay(oddity.file.bytes, oddity.file.firstChunk);
        EXPECT_EQ(reading.ours, oddity.ours);
        ASSERT_EQ(reading.libspng.has_value(), oddity.decodes) << reading.libspngProblem.reason;
        ASSERT_EQ(reading.fastest.has_value(), oddity.decodes) << reading.fastestProblem.reason;
        if (oddity.decodes) {
            EXPECT_EQ(reading.fastest->frame, reading.libspng->frame);
        } else {
            EXPECT_EQ(reading.fastestProblem.kind, reading.libspngProblem.kind);
            EXPECT_EQ(reading.fastestProblem.reason, reading.libspngProblem.reason);
        }
    }
}

}  // namespace
