#include "image/PngFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "decoding/Problem.h"
#include "decoding/SizeText.h"
#include "file/PosixFile.h"
#include "image/OverBlack.h"
#include "image/PngImageData.h"
#include "image/PngLibraries.h"
#include "image/ReusedBuffer.h"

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
    void operator()(spng_ctx* context) const { Spng()->CtxFree(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

std::uint32_t ReadBigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           std::uint32_t{bytes[at + 3]};
}

// Words for a refusal by libspng; start holds the file's first bytes, up to
// the end of its header chunk. Running out of memory is not the file's
// fault: it is thrown, as the rest of the reader does. The first two
// errors come before libspng is needed, the others from it.
std::nullopt_t RefuseFor(int error, std::span<const std::uint8_t> start, const ByteStream& stream, Problem& problem) {
    const auto words = [error] { return std::string(Spng()->StrError(error)); };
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
        case SPNG_EIDAT_TOO_SHORT: return Refuse(problem, Refusal::CutShort, "cut short: " + words());
        default: return Refuse(problem, Refusal::Damaged, "damaged: " + words());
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
    if (!Spng()) {
        Refuse(problem, Refusal::CannotOpen, std::string("cannot read: ") + kSpngName + " cannot be loaded");
        return false;
    }
    reading.context.reset(Spng()->CtxNew(SPNG_CTX_IGNORE_ADLER32));
    spng_ctx* context = reading.context.get();
    if (!context) throw std::bad_alloc();
    spng_ihdr ihdr{};
    int error = Spng()->SetPngStream(context, ReadForDecoder, &reading.stream);
    if (!error) error = Spng()->SetImageLimits(context, bmp::kMaxDimension, bmp::kMaxDimension);
    // libspng takes no chunk limit above its cache limit; the image data is
    // not cached, so its chunks may be of any size the format allows.
    if (!error) error = Spng()->SetChunkLimits(context, kChunkCacheBytes, kChunkCacheBytes);
    if (!error) error = Spng()->GetIhdr(context, &ihdr);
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

// Whether a file is read whole: when our reader takes its kind and the file
// is not much larger than its rows (a file padded far beyond its picture
// costs no more memory than the picture).
bool ReadsWhole(const PngHeader& header, std::uint64_t fileSize) {
    return ReadsImageData(header) && fileSize <= header.InflatedBytes() + kReadPieceBytes;
}

// Whether the whole file can hold the rows the header asks for (see kMaxDeflateRatio).
bool CanHoldItsRows(std::uint64_t fileSize, const PngHeader& header, Problem& problem) {
    if (header.InflatedBytes() <= fileSize * kMaxDeflateRatio) return true;
    Refuse(problem, Refusal::CutShort,
           "cut short: the file holds " + std::to_string(fileSize) + " bytes, too few for " +
               decoding::SizeText(header.width, header.height) + " pixels");
    return false;
}

// Whether pixels carry an opacity: an alpha channel or a transparency chunk,
// and the colour key such a chunk gives an 8-bit grey or RGB picture.
// Reads the chunks before the pixels; returns 0 or libspng's error.
int FindAlpha(spng_ctx* context, const PngHeader& header, bool& alpha, std::optional<ColourKey>& key) {
    alpha =
        header.colourType == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA || header.colourType == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_trns transparency{};
    const int error = Spng()->GetTrns(context, &transparency);
    if (error == 0) {
        alpha = true;
        // libspng keeps the key's samples at the picture's depth: 8 bits here.
        if (header.bitDepth == 8)
            key = ColourKey{std::uint8_t(transparency.gray), std::uint8_t(transparency.red),
                            std::uint8_t(transparency.green), std::uint8_t(transparency.blue)};
    }
    return error == SPNG_ECHUNKAVAIL ? 0 : error;
}

// Decodes every row (every pass of an interlaced file) through libspng's
// progressive reader: rowTarget(n) is where row n of the picture goes, and
// rowDone(n) is called once it is there. Returns 0 or libspng's error.
template <typename RowTarget, typename RowDone>
int DecodeRows(spng_ctx* context, int format, int flags, std::size_t rowLength, RowTarget rowTarget, RowDone rowDone) {
    int error = Spng()->DecodeImage(context, nullptr, 0, format, flags | SPNG_DECODE_PROGRESSIVE);
    while (!error) {
        spng_row_info row{};
        error = Spng()->GetRowInfo(context, &row);
        if (error) break;
        error = Spng()->DecodeRow(context, rowTarget(row.row_num), rowLength);
        if (error == 0 || error == SPNG_EOI) rowDone(row.row_num);
    }
    return error == SPNG_EOI ? 0 : error;
}

// A row is whole as it comes.
void NothingMore(std::uint32_t) {}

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
    auto rowDone = [&](std::uint32_t row) {
        if (!interlaced) CompositeOverBlack(rgba.data(), frameRow(row), width);
    };
    int error = DecodeRows(context, format, SPNG_DECODE_TRNS, rgbaRow * sizeof(Sample), rgbaAt, rowDone);
    if (!error && interlaced)
        for (std::uint32_t row = 0; row < rows; ++row) CompositeOverBlack(rgbaAt(row), frameRow(row), width);
    return error;
}

std::optional<PngPicture> Decode(Reading& reading, Problem& problem, std::vector<std::uint8_t> storage,
                                 PngRows rowReader) {
    PngPicture picture;
    picture.frame = std::move(storage);
    if (!OpenContext(reading, picture.header, problem) || !CanHoldItsRows(reading.stream.size, picture.header, problem))
        return std::nullopt;
    spng_ctx* context = reading.context.get();
    bool alpha = false;
    std::optional<ColourKey> key;
    if (const int error = FindAlpha(context, picture.header, alpha, key)) return reading.Refuse(error, problem);
    const std::int32_t width = picture.header.width;
    const std::uint32_t rows = std::uint32_t(picture.header.height);
    const std::uint64_t rowBytes = bmp::FrameRowBytes(width);
    // Every pixel is written by the decoding; only the fill bytes after each
    // row are zeroed, not the whole frame a picture earlier left in storage.
    picture.frame.resize(rowBytes * rows);
    const std::size_t pixelBytes = std::size_t(width) * 3;
    if (pixelBytes < rowBytes)
        for (std::uint32_t row = 0; row < rows; ++row)
            std::fill_n(picture.frame.begin() + std::ptrdiff_t(row * rowBytes + pixelBytes), rowBytes - pixelBytes, 0);
    if (rowReader == PngRows::Fastest && !reading.stream.file && ReadsImageData(picture.header)) {
        // libspng has read up to the first image data chunk's length and type.
        constexpr std::size_t kChunkStartBytes = 8;
        if (DecodeImageData(reading.stream.memory, std::size_t(reading.stream.next) - kChunkStartBytes, picture.header,
                            key, picture.frame))
            return picture;
        // Whatever our reader did not take, libspng reads from the start.
        reading.stream.next = 0;
        return Decode(reading, problem, std::move(picture.frame), PngRows::Libspng);
    }
    // The bottom row first, as an upright bitmap stores it.
    const bmp::WritableFrameView frame{width, picture.header.height, picture.frame};
    auto frameRow = [&](std::uint32_t row) { return frame.rowFromTop(row); };

    int error = 0;
    if (!alpha) {
        // 8-bit red, green, blue rows are already what a frame holds: no conversion.
        const bool asStored = picture.header.colourType == SPNG_COLOR_TYPE_TRUECOLOR && picture.header.bitDepth == 8;
        error = DecodeRows(context, asStored ? SPNG_FMT_PNG : SPNG_FMT_RGB8, 0, std::size_t(width) * 3, frameRow,
                           NothingMore);
    } else if (picture.header.bitDepth == 16) {
        error = DecodeOverBlack<std::uint16_t>(context, SPNG_FMT_RGBA16, picture.header, frameRow);
    } else {
        error = DecodeOverBlack<std::uint8_t>(context, SPNG_FMT_RGBA8, picture.header, frameRow);
    }
    // The chunks after the pixels up to the end chunk: a file cut short
    // after its last row, or whose last checksum is wrong, is damaged too.
    if (!error) error = Spng()->DecodeChunks(context);
    if (error) return reading.Refuse(error, problem);
    return picture;
}

}  // namespace

int PngHeader::Channels() const {
    switch (colourType) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;
    }
}

std::uint64_t PngHeader::StreamRowBytes() const {
    const std::uint64_t sampleBits = std::uint64_t(bitDepth) * Channels();
    return 1 + (std::uint64_t(width) * sampleBits + 7) / 8;
}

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
                                    std::vector<std::uint8_t> storage, PngRows rows) {
    Reading reading;
    reading.stream.memory = file;
    reading.stream.size = file.size();
    return Decode(reading, problem, std::move(storage), rows);
}

std::optional<PngPicture> DecodePngFile(const file::PosixFile& file, std::uint64_t size, Problem& problem,
                                        std::vector<std::uint8_t> storage, PngRows rows) {
    // A file our reader takes is read whole, in one call, and decoded from
    // memory; a file of any other kind, or larger than its picture accounts
    // for, in pieces.
    std::uint8_t start[kPngHeaderBytes] = {};
    int readError = 0;
    const std::int64_t got = file.ReadAt(0, start, readError);
    Problem headerProblem;
    const std::optional<PngHeader> header = got < 0 || rows != PngRows::Fastest
                                                ? std::nullopt
                                                : ReadPngHeader(std::span(start, std::size_t(got)), headerProblem);
    if (header && ReadsWhole(*header, size)) {
        static thread_local ReusedBuffer wholeFiles;
        const ReusedBuffer::Lease whole(wholeFiles, size);
        const std::int64_t wholeGot = file.ReadAt(0, whole.Bytes(), readError);
        if (wholeGot < 0) return Refuse(problem, Refusal::CannotOpen, "cannot read: " + file::ErrorText(readError));
        return DecodePng(whole.Bytes().first(std::size_t(wholeGot)), problem, std::move(storage), rows);
    }
    Reading reading;
    reading.stream.file = &file;
    reading.stream.size = size;
    return Decode(reading, problem, std::move(storage), rows);
}

std::uint64_t PngReaderBytes(const PngHeader& header, std::uint64_t fileSize) {
    // An opacity may come from a transparency chunk the header does not
    // tell of: the composited copy is counted for every file, of 16-bit
    // samples for a file of 16-bit channels.
    const std::uint64_t rgbaRow = std::uint64_t(header.width) * 4 * (header.bitDepth == 16 ? 2 : 1);
    const std::uint64_t rgbaBytes = header.interlaced ? rgbaRow * std::uint64_t(header.height) : rgbaRow;
    // libspng's rows: the scanline being read and the one above, and the row it hands out.
    const std::uint64_t rowBytes = 2 * header.StreamRowBytes() + rgbaRow;
    const std::uint64_t libspngBytes =
        kDecoderStateBytes + std::min<std::uint64_t>(fileSize, kChunkCacheBytes) + rowBytes + rgbaBytes;
    if (!ReadsWhole(header, fileSize)) return kReadPieceBytes + libspngBytes;
    // The file held whole, and our reader's rows or, should it give up, libspng's.
    return fileSize + std::max(ImageDataReaderBytes(header, fileSize), libspngBytes);
}

}  // namespace image
