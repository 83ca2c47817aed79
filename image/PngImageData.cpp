#include "image/PngImageData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "bmp/BitmapFile.h"
#include "image/OverBlack.h"
#include "image/PngLibraries.h"
#include "image/PngUnfilter.h"
#include "image/ReusedBuffer.h"

namespace image {

namespace {

enum ColourType : std::uint8_t { kGrey = 0, kRgb = 2, kGreyAlpha = 4, kRgba = 6 };

// The inflated rows are held whole, beside the frame: at most this much.
constexpr std::uint64_t kMaxImageDataBytes = std::uint64_t{32} << 20;

// A chunk's length, its type and its checksum around its data.
constexpr std::size_t kChunkFrameBytes = 12;
// The format allows no chunk longer than this.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
// The checksum of an end chunk, which holds no data.
constexpr std::uint32_t kEndChunkCrc = 0xAE426082;

// What libdeflate holds while it inflates: its tables, well below this.
constexpr std::uint64_t kInflaterBytes = std::uint64_t{64} << 10;

std::uint32_t BigEndian32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | std::uint32_t{at[3]};
}

bool IsType(const std::uint8_t* at, const char (&type)[5]) { return std::memcmp(at, type, 4) == 0; }

// The zlib stream of the image data chunks from firstChunk on, each
// checksum checked, when the end chunk follows them: the data of a single
// chunk where it lies, of several copied together into joined (never more
// than the file). Empty when the chunks are not read here.
std::span<const std::uint8_t> GatherStream(const DeflateLibrary& deflate, std::span<const std::uint8_t> file,
                                           std::size_t firstChunk, std::optional<ReusedBuffer::Lease>& joined) {
    static thread_local ReusedBuffer joinedStreams;
    std::span<const std::uint8_t> first;
    std::uint8_t* copied = nullptr;
    std::size_t filled = 0;
    for (std::size_t at = firstChunk;;) {
        if (at > file.size() || file.size() - at < kChunkFrameBytes) return {};
        const std::uint8_t* chunk = file.data() + at;
        const std::uint32_t length = BigEndian32(chunk);
        if (length > kMaxChunkLength || file.size() - at - kChunkFrameBytes < length) return {};
        if (!IsType(chunk + 4, "IDAT")) {
            if (!IsType(chunk + 4, "IEND") || length != 0 || BigEndian32(chunk + 8) != kEndChunkCrc) return {};
            return copied ? std::span<const std::uint8_t>(copied, filled) : first;
        }
        // The checksum covers the type and the data.
        if (deflate.Crc32(0, chunk + 4, std::size_t{4} + length) != BigEndian32(chunk + 8 + length)) return {};
        const std::span<const std::uint8_t> data(chunk + 8, length);
        if (first.empty()) {
            first = data;
        } else if (length > 0) {
            if (!copied) {
                copied = joined.emplace(joinedStreams, file.size() - firstChunk).Bytes().data();
                filled = std::size_t(std::copy(first.begin(), first.end(), copied) - copied);
            }
            filled = std::size_t(std::copy(data.begin(), data.end(), copied + filled) - copied);
        }
        at += kChunkFrameBytes + length;
    }
}

// The deflate data inside a zlib stream, after its two header bytes, when
// zlib would take the header: deflate, no preset dictionary, a window of at
// most 32 KiB (a smaller one declared changes nothing: zlib keeps 32 KiB
// whatever the header says, as libdeflate keeps everything). Empty otherwise.
std::span<const std::uint8_t> DeflateData(std::span<const std::uint8_t> stream) {
    if (stream.size() < 2) return {};
    const unsigned method = stream[0], flags = stream[1];
    constexpr unsigned kDeflate = 8, kPresetDictionary = 0x20, kLargestWindowBits = 15;
    if ((method & 0x0F) != kDeflate || (method << 8 | flags) % 31 != 0 || (flags & kPresetDictionary) != 0 ||
        (method >> 4) + 8 > kLargestWindowBits)
        return {};
    return stream.subspan(2);
}

struct InflaterFree {
    decltype(&libdeflate_free_decompressor) free;
    void operator()(libdeflate_decompressor* inflater) const { free(inflater); }
};

// Inflates data into exactly rows.size() bytes: false when it is damaged or
// holds more or fewer. What follows the deflate data (its Adler-32) is not
// looked at: every chunk's CRC-32 already guards it, and libspng is told
// not to check it either.
bool InflateExactly(const DeflateLibrary& deflate, std::span<const std::uint8_t> data, std::span<std::uint8_t> rows) {
    const std::unique_ptr<libdeflate_decompressor, InflaterFree> inflater(deflate.AllocDecompressor(),
                                                                          InflaterFree{deflate.FreeDecompressor});
    if (!inflater) throw std::bad_alloc();
    std::size_t used = 0;
    return deflate.DecompressEx(inflater.get(), data.data(), data.size(), rows.data(), rows.size(), &used, nullptr) ==
           LIBDEFLATE_SUCCESS;
}

// One unfiltered row of samples into a frame row of red, green, blue.
void ToFrameRow(const PngHeader& header, const std::optional<ColourKey>& key, const std::uint8_t* samples,
                std::uint8_t* out) {
    const std::int32_t width = header.width;
    switch (header.colourType) {
        case kGrey:
            for (std::int32_t x = 0; x < width; ++x, out += 3) {
                const std::uint8_t grey = key && samples[x] == key->grey ? 0 : samples[x];
                out[0] = out[1] = out[2] = grey;
            }
            break;
        case kRgb:  // with a colour key: without one the rows are unfiltered into the frame itself
            for (std::int32_t x = 0; x < width; ++x, samples += 3, out += 3) {
                const bool keyed = samples[0] == key->red && samples[1] == key->green && samples[2] == key->blue;
                for (int channel = 0; channel < 3; ++channel) out[channel] = keyed ? 0 : samples[channel];
            }
            break;
        case kGreyAlpha:
            for (std::int32_t x = 0; x < width; ++x, samples += 2, out += 3)
                out[0] = out[1] = out[2] = WeighByAlpha(samples[0], samples[1]);
            break;
        default: CompositeOverBlack(samples, out, width); break;
    }
}

}  // namespace

bool ReadsImageData(const PngHeader& header) {
    const bool kind = header.colourType == kGrey || header.colourType == kRgb || header.colourType == kGreyAlpha ||
                      header.colourType == kRgba;
    // Without libdeflate libspng reads every file.
    return kind && header.bitDepth == 8 && !header.interlaced && header.InflatedBytes() <= kMaxImageDataBytes &&
           Deflate() != nullptr;
}

std::uint64_t ImageDataReaderBytes(const PngHeader& header, std::uint64_t fileSize) {
    // The rows inflated, the chunks' data joined, the row above the first.
    return header.InflatedBytes() + fileSize + std::uint64_t(header.width) * 4 + kInflaterBytes;
}

bool DecodeImageData(std::span<const std::uint8_t> file, std::size_t firstChunk, const PngHeader& header,
                     const std::optional<ColourKey>& key, std::span<std::uint8_t> frame) {
    const DeflateLibrary* deflate = Deflate();
    if (!deflate) return false;
    std::optional<ReusedBuffer::Lease> joined;
    const std::span<const std::uint8_t> data = DeflateData(GatherStream(*deflate, file, firstChunk, joined));
    if (data.empty()) return false;
    static thread_local ReusedBuffer inflatedRows;
    const ReusedBuffer::Lease rowsLease(inflatedRows, header.InflatedBytes());
    const std::span<std::uint8_t> rows = rowsLease.Bytes();
    if (!InflateExactly(*deflate, data, rows)) return false;

    const int channels = header.Channels();
    const std::size_t rowLength = std::size_t(header.width) * std::size_t(channels);
    const std::size_t frameRowBytes = bmp::FrameRowBytes(header.width);
    const std::uint32_t height = std::uint32_t(header.height);
    // RGB rows without a colour key are what a frame holds: unfiltered into it.
    const bool intoFrame = header.colourType == kRgb && !key;
    const std::vector<std::uint8_t> zeros(rowLength);
    const std::uint8_t* above = zeros.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* line = rows.data() + std::size_t(y) * (1 + rowLength);
        std::uint8_t* frameRow = frame.data() + std::size_t(height - 1 - y) * frameRowBytes;
        std::uint8_t* unfiltered = intoFrame ? frameRow : line + 1;
        if (!UnfilterRow(line[0], line + 1, unfiltered, above, rowLength, channels)) return false;
        if (!intoFrame) ToFrameRow(header, key, unfiltered, frameRow);
        above = unfiltered;
    }
    return true;
}

}  // namespace image
