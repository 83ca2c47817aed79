#include "image/PngFile.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "decoding/Problem.h"
#include "decoding/SizeText.h"
#include "file/PosixFile.h"

namespace image {

using decoding::Problem;
using decoding::Refusal;
using decoding::Refuse;

namespace {

// Text, colour profiles and the other ancillary chunks are held in memory
// while a file is read: a damaged or hostile file cannot make that more. The
// pixels are not held: libspng inflates them as they are read, in any number
// of chunks of any size.
constexpr std::size_t kChunkCacheBytes = std::size_t{16} << 20;

// A file is read in pieces of this size: few system calls, little memory.
constexpr std::size_t kReadPieceBytes = std::size_t{64} << 10;

// What libspng holds beside the chunks it keeps and its rows: the inflate
// state and its window, its context, its chunk reading buffer.
constexpr std::uint64_t kDecoderStateBytes = std::uint64_t{256} << 10;

// Deflate packs at most 258 bytes into a code of at least 2 bits, so a
// stream holds at most about 1032 bytes per byte it takes. A file too short
// to hold its rows even so is refused before its frame is allocated: else a
// few bytes could ask for a gigabyte.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Where the header chunk's width and height lie: after the signature, the
// chunk's length and its type.
constexpr std::size_t kHeaderWidthAt = 16;

// A PNG file's bytes as libspng asks for them, front to back: from memory,
// or from an open file read in pieces, so a file is never held whole.
struct ByteStream {
    std::span<const std::uint8_t> memory;
    const file::PosixFile* file = nullptr;
    std::uint64_t size = 0;
    std::uint64_t next = 0;  // the first byte of the file not handed over yet
    std::vector<std::uint8_t> piece;
    std::size_t pieceAt = 0;  // the first byte of piece not handed over yet
    int readError = 0;        // errno of a failed read

    // The first bytes of the file, at most start.size(); the stream stays at
    // its start. Returns how many there are, or -1 when the file cannot be read.
    std::int64_t ReadStart(std::span<std::uint8_t> start) {
        if (!file) {
            const std::size_t count = std::min(start.size(), memory.size());
            std::copy_n(memory.begin(), count, start.begin());
            return std::int64_t(count);
        }
        return file->ReadAt(0, start, readError);
    }

    int Read(std::uint8_t* to, std::size_t length) {
        if (!file) {
            if (length > size - next) return SPNG_IO_EOF;
            std::copy_n(memory.begin() + std::ptrdiff_t(next), length, to);
            next += length;
            return 0;
        }
        while (length > 0) {
            if (pieceAt == piece.size()) {
                piece.resize(kReadPieceBytes);
                const std::int64_t got = file->ReadAt(next, piece, readError);
                piece.resize(std::size_t(std::max<std::int64_t>(got, 0)));
                pieceAt = 0;
                if (got < 0) return SPNG_IO_ERROR;
                if (got == 0) return SPNG_IO_EOF;
                next += std::uint64_t(got);
            }
            const std::size_t count = std::min(length, piece.size() - pieceAt);
            std::copy_n(piece.begin() + std::ptrdiff_t(pieceAt), count, to);
            pieceAt += count;
            to += count;
            length -= count;
        }
        return 0;
    }
};

int ReadForDecoder(spng_ctx*, void* stream, void* to, std::size_t length) {
    return static_cast<ByteStream*>(stream)->Read(static_cast<std::uint8_t*>(to), length);
}

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

std::uint32_t ReadBigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           std::uint32_t{bytes[at + 3]};
}

// Words for a refusal by libspng; start holds the file's first bytes, up to
// the end of its header chunk. Running out of memory is not the file's
// fault: it is thrown, as the rest of the reader does.
std::nullopt_t RefuseFor(int error, std::span<const std::uint8_t> start, const ByteStream& stream, Problem& problem) {
    const std::string words = spng_strerror(error);
    switch (error) {
        case SPNG_EMEM: throw std::bad_alloc();
        case SPNG_IO_ERROR:
            return Refuse(problem, Refusal::CannotOpen, "cannot read: " + file::ErrorText(stream.readError));
        case SPNG_ESIGNATURE:
            return Refuse(problem, Refusal::NotABitmap, "not a PNG file: it does not start with the PNG signature");
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
            // libspng checked the limit before reading on: the two numbers are
            // as the header gives them.
            return Refuse(problem, Refusal::Unsupported,
                          "unsupported kind: " +
                              decoding::SizeText(ReadBigEndian32(start, kHeaderWidthAt),
                                                 ReadBigEndian32(start, kHeaderWidthAt + 4)) +
                              " pixels, more than " + std::to_string(bmp::kMaxDimension) + " in one direction");
        case SPNG_ECHUNK_LIMITS:
            return Refuse(problem, Refusal::Unsupported,
                          "unsupported kind: ancillary chunks of more than " + std::to_string(kChunkCacheBytes) +
                              " bytes");
        case SPNG_IO_EOF:
        case SPNG_EOF:
        case SPNG_EIDAT_TOO_SHORT: return Refuse(problem, Refusal::CutShort, "cut short: " + words);
        default: return Refuse(problem, Refusal::Damaged, "damaged: " + words);
    }
}

int ChannelsOf(std::uint8_t colourType) {
    switch (colourType) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;
    }
}

// A file being read: its bytes, its first bytes up to the end of its header
// chunk (for the words of a refusal) and libspng's context over them.
struct Reading {
    ByteStream stream;
    std::uint8_t start[kPngHeaderBytes] = {};
    std::size_t startSize = 0;
    Context context;

    Reading() = default;
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    std::nullopt_t Refuse(int error, Problem& problem) const {
        return RefuseFor(error, std::span(start, startSize), stream, problem);
    }
};

// Opens libspng's context over the reading's stream and reads and checks the
// header; false with the reason in problem when the file is refused.
bool OpenContext(Reading& reading, PngHeader& header, Problem& problem) {
    const std::int64_t got = reading.stream.ReadStart(reading.start);
    if (got < 0) return reading.Refuse(SPNG_IO_ERROR, problem), false;
    reading.startSize = std::size_t(got);
    if (!IsPng(std::span(reading.start, reading.startSize))) return reading.Refuse(SPNG_ESIGNATURE, problem), false;
    if (reading.stream.size < kPngHeaderBytes) {
        Refuse(problem, Refusal::CutShort,
               "cut short: the file holds " + std::to_string(reading.stream.size) + " bytes, less than its header");
        return false;
    }
    // Every chunk's CRC-32 already guards the compressed bytes, so a damaged
    // file is still refused; checking the inflated rows again with Adler-32
    // would cost an eighth of a make of PNG files.
    reading.context.reset(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    spng_ctx* context = reading.context.get();
    if (!context) throw std::bad_alloc();
    spng_ihdr ihdr{};
    int error = spng_set_png_stream(context, ReadForDecoder, &reading.stream);
    if (!error) error = spng_set_image_limits(context, bmp::kMaxDimension, bmp::kMaxDimension);
    // libspng takes no chunk limit above its cache limit; the image data is
    // not cached, so its chunks may be of any size the format allows.
    if (!error) error = spng_set_chunk_limits(context, kChunkCacheBytes, kChunkCacheBytes);
    if (!error) error = spng_get_ihdr(context, &ihdr);
    if (error) return reading.Refuse(error, problem), false;
    header.width = std::int32_t(ihdr.width);
    header.height = std::int32_t(ihdr.height);
    header.bitDepth = ihdr.bit_depth;
    header.colourType = ihdr.color_type;
    header.interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    const std::uint64_t frameBytes = bmp::FrameBytes(header.width, header.height);
    if (frameBytes > bmp::kMaxFrameBytes) {
        Refuse(problem, Refusal::Unsupported,
               "unsupported kind: a frame of " + std::to_string(frameBytes) + " bytes, more than " +
                   std::to_string(bmp::kMaxFrameBytes));
        return false;
    }
    return true;
}

// Each row as the stream holds it: a filter byte and the packed samples.
std::uint64_t StreamRowBytes(const PngHeader& header) {
    const std::uint64_t sampleBits = std::uint64_t(header.bitDepth) * ChannelsOf(header.colourType);
    return 1 + (std::uint64_t(header.width) * sampleBits + 7) / 8;
}

// Whether the whole file can hold the rows the header asks for (see kMaxDeflateRatio).
bool CanHoldItsRows(std::uint64_t fileSize, const PngHeader& header, Problem& problem) {
    if (std::uint64_t(header.height) * StreamRowBytes(header) <= fileSize * kMaxDeflateRatio) return true;
    Refuse(problem, Refusal::CutShort,
           "cut short: the file holds " + std::to_string(fileSize) + " bytes, too few for " +
               decoding::SizeText(header.width, header.height) + " pixels");
    return false;
}

// Whether pixels carry an opacity: an alpha channel or a transparency chunk.
// Reads the chunks before the pixels; returns 0 or libspng's error.
int FindAlpha(spng_ctx* context, const PngHeader& header, bool& alpha) {
    alpha =
        header.colourType == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA || header.colourType == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_trns transparency{};
    const int error = spng_get_trns(context, &transparency);
    if (error == 0) alpha = true;
    return error == SPNG_ECHUNKAVAIL ? 0 : error;
}

// Over black: each colour weighed by its opacity at the samples' own
// precision (8 or 16 bits) and rounded once to the nearest 8-bit value, so
// that every pixel lands within half a step of the exact one.
template <typename Sample>
void CompositeOverBlack(const Sample* rgba, std::uint8_t* rgb, std::int32_t width) {
    constexpr std::uint64_t kFull = std::numeric_limits<Sample>::max();
    constexpr std::uint64_t kFullSquared = kFull * kFull;  // colour × alpha of an opaque white
    for (std::int32_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        const std::uint64_t alpha = rgba[3];
        for (int channel = 0; channel < 3; ++channel)
            rgb[channel] = std::uint8_t((rgba[channel] * alpha * 255 + kFullSquared / 2) / kFullSquared);
    }
}

// Decodes every row (every pass of an interlaced file) through libspng's
// progressive reader: rowTarget(n) is where row n of the picture goes.
// Returns 0 or libspng's error.
template <typename RowTarget>
int DecodeRows(spng_ctx* context, int format, int flags, std::size_t rowLength, RowTarget rowTarget,
               const std::function<void(std::uint32_t)>& rowDone) {
    int error = spng_decode_image(context, nullptr, 0, format, flags | SPNG_DECODE_PROGRESSIVE);
    while (!error) {
        spng_row_info row{};
        error = spng_get_row_info(context, &row);
        if (error) break;
        error = spng_decode_row(context, rowTarget(row.row_num), rowLength);
        if (rowDone && (error == 0 || error == SPNG_EOI)) rowDone(row.row_num);
    }
    return error == SPNG_EOI ? 0 : error;
}

// Decodes a picture with alpha as RGBA of Sample (SPNG_FMT_RGBA8 or
// SPNG_FMT_RGBA16, in the machine's byte order) and composites every pixel
// once it is whole: a row as it comes, or the whole picture after the last
// pass of an interlaced file. Returns 0 or libspng's error.
template <typename Sample, typename FrameRow>
int DecodeOverBlack(spng_ctx* context, int format, const PngHeader& header, FrameRow frameRow) {
    const std::int32_t width = header.width;
    const std::uint32_t rows = std::uint32_t(header.height);
    const std::size_t rgbaRow = std::size_t(width) * 4;
    const bool interlaced = header.interlaced;
    std::vector<Sample> rgba(interlaced ? rgbaRow * rows : rgbaRow);
    auto rgbaAt = [&](std::uint32_t row) { return rgba.data() + (interlaced ? row * rgbaRow : 0); };
    std::function<void(std::uint32_t)> rowDone;
    if (!interlaced) rowDone = [&](std::uint32_t row) { CompositeOverBlack(rgba.data(), frameRow(row), width); };
    int error = DecodeRows(context, format, SPNG_DECODE_TRNS, rgbaRow * sizeof(Sample), rgbaAt, rowDone);
    if (!error && interlaced)
        for (std::uint32_t row = 0; row < rows; ++row) CompositeOverBlack(rgbaAt(row), frameRow(row), width);
    return error;
}

std::optional<PngPicture> Decode(Reading& reading, Problem& problem, std::vector<std::uint8_t> storage) {
    PngPicture picture;
    picture.frame = std::move(storage);
    picture.frame.clear();
    if (!OpenContext(reading, picture.header, problem) || !CanHoldItsRows(reading.stream.size, picture.header, problem))
        return std::nullopt;
    spng_ctx* context = reading.context.get();
    bool alpha = false;
    if (const int error = FindAlpha(context, picture.header, alpha)) return reading.Refuse(error, problem);
    const std::int32_t width = picture.header.width;
    const std::uint32_t rows = std::uint32_t(picture.header.height);
    const std::uint64_t rowBytes = bmp::FrameRowBytes(width);
    picture.frame.resize(rowBytes * rows);
    // The bottom row first, as an upright bitmap stores it.
    const bmp::WritableFrameView frame{width, picture.header.height, picture.frame};
    auto frameRow = [&](std::uint32_t row) { return frame.rowFromTop(row); };

    int error = 0;
    if (!alpha) {
        // 8-bit red, green, blue rows are already what a frame holds: no conversion.
        const bool asStored = picture.header.colourType == SPNG_COLOR_TYPE_TRUECOLOR && picture.header.bitDepth == 8;
        error = DecodeRows(context, asStored ? SPNG_FMT_PNG : SPNG_FMT_RGB8, 0, std::size_t(width) * 3, frameRow, {});
    } else if (picture.header.bitDepth == 16) {
        error = DecodeOverBlack<std::uint16_t>(context, SPNG_FMT_RGBA16, picture.header, frameRow);
    } else {
        error = DecodeOverBlack<std::uint8_t>(context, SPNG_FMT_RGBA8, picture.header, frameRow);
    }
    // The chunks after the pixels up to the end chunk: a file cut short
    // after its last row, or whose last checksum is wrong, is damaged too.
    if (!error) error = spng_decode_chunks(context);
    if (error) return reading.Refuse(error, problem);
    return picture;
}

}  // namespace

bool IsPng(std::span<const std::uint8_t> fileStart) {
    return fileStart.size() >= sizeof kPngSignature &&
           std::equal(std::begin(kPngSignature), std::end(kPngSignature), fileStart.begin());
}

std::optional<PngHeader> ReadPngHeader(std::span<const std::uint8_t> fileStart, Problem& problem) {
    Reading reading;
    reading.stream.memory = fileStart;
    reading.stream.size = fileStart.size();
    PngHeader header;
    if (!OpenContext(reading, header, problem)) return std::nullopt;
    return header;
}

std::optional<PngPicture> DecodePng(std::span<const std::uint8_t> file, Problem& problem,
                                    std::vector<std::uint8_t> storage) {
    Reading reading;
    reading.stream.memory = file;
    reading.stream.size = file.size();
    return Decode(reading, problem, std::move(storage));
}

std::optional<PngPicture> DecodePngFile(const file::PosixFile& file, std::uint64_t size, Problem& problem,
                                        std::vector<std::uint8_t> storage) {
    Reading reading;
    reading.stream.file = &file;
    reading.stream.size = size;
    return Decode(reading, problem, std::move(storage));
}

std::uint64_t PngReaderBytes(const PngHeader& header, std::uint64_t fileSize) {
    // An opacity may come from a transparency chunk the header does not
    // tell of: the composited copy is counted for every file, of 16-bit
    // samples for a file of 16-bit channels.
    const std::uint64_t rgbaRow = std::uint64_t(header.width) * 4 * (header.bitDepth == 16 ? 2 : 1);
    const std::uint64_t rgbaBytes = header.interlaced ? rgbaRow * std::uint64_t(header.height) : rgbaRow;
    // libspng's rows: the scanline being read and the one above, and the row it hands out.
    const std::uint64_t rowBytes = 2 * StreamRowBytes(header) + rgbaRow;
    return kDecoderStateBytes + kReadPieceBytes + std::min<std::uint64_t>(fileSize, kChunkCacheBytes) + rowBytes +
           rgbaBytes;
}

}  // namespace image
