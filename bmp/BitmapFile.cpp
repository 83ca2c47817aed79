/*
 * Turns a Windows or OS/2 bitmap into a frame of 24-bit pixels, red first, or into a refusal that
 * says why not. Reading goes in three steps: the start of the file is parsed into a Layout, the
 * pixel block the Layout points to is read whole, and the block is decoded by compression and bit
 * count. The Layout carries all that the later steps know of the headers, so its checks come
 * before the block and the frame are allocated. Decoding repeats the bounds it depends on, because
 * a Layout may also be handed in directly. Failures travel as an empty optional with the Problem
 * filled in.
 */
#include "bmp/BitmapFile.h"

#include "bmp/DecoderSupport.h"
#include "bmp/RunLength.h"
#include "decoding/SizeText.h"
#include "file/PosixFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

using file::ErrorText;
using file::kNotARegularFile;
using file::PosixFile;

namespace bmp {

using decoding::Problem;
using decoding::Refusal;
using decoding::Refuse;

namespace {

// The pixel offset stands at byte 10 of this header, and the info header follows at once,
// beginning with its own size.
constexpr std::size_t kFileHeaderSize = 14;
// The values from here to kCmykRle4 are known only so that a refusal can name the kind; no decoder
// here takes them.
constexpr std::uint32_t kJpeg = 4;
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kCmyk = 11;
constexpr std::uint32_t kCmykRle8 = 12;
constexpr std::uint32_t kCmykRle4 = 13;
// OS/2 2.x gives these two values meanings of its own.
constexpr std::uint32_t kOs2Huffman = 3;
// The same number as kJpeg, so only the header's kind tells the two apart.
constexpr std::uint32_t kOs2Rle24 = 4;

// Every RLE command of two bytes paints at most 255 pixels. Line ends, deltas
// and an early end of bitmap may leave more pixels undefined (black), but a
// picture larger than kRleFreePixels must be one that the stream's runs could
// paint: otherwise a file of a few bytes could ask for a frame of a gigabyte.
constexpr std::uint64_t kRleFreePixels = std::uint64_t{1} << 24;
constexpr std::uint64_t kRlePixelsPerCommand = 255;

// Bitmap fields are little-endian: the bytes 0x28 0x01 give 0x0128. There is no bounds check, so
// the caller must know that at + 1 lies inside bytes.
std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Bytes are widened before the shift, since one of 0x80 or more shifted by 24 as a plain int would
// run into the sign bit. The caller guarantees four bytes from at.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// Needed for heights, where a negative value marks a top-down picture: 0xffffffff reads as -1.
std::int32_t ReadI32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int32_t>(ReadU32(bytes, at));
}

template <typename Integer>
std::string Number(Integer value) {
    return std::to_string(value);
}

// The longest text, 0x and eight digits with the closing zero, takes 11 of the 16 characters.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// ReadInfoHeader relies on this list: past 12, the smallest size is 16, which just covers the
// fields up to the bit count, and the next is 40, which covers the rest. Admitting a size between
// them needs a look at its reads.
bool KnownInfoHeaderSize(std::uint32_t size) {
    switch (size) {
        case 12:
        case 16:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124: return true;
        default: return false;
    }
}

// The fields of any info header, read into one shape. Fields a short header
// lacks keep the values it implies.
struct InfoHeader {
    std::uint32_t size = 0;
    // Width and height are 64 bits wide so that the most negative 32-bit height can still be
    // negated when the limits are checked.
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t sizeImage = 0;
    // 0 means the count is not stated, and the bit count then implies it.
    std::uint32_t colorsUsed = 0;
    bool os2 = false;  // OS/2 core or 2.x: no bit fields, compressions of its own
    // Four bytes are blue, green, red and one that is skipped; the core header's entries lack the
    // last.
    std::size_t paletteEntryBytes = 4;
};

// Expects exactly the info header, of a size KnownInfoHeaderSize accepts: the span's length alone
// decides which fields are read.
InfoHeader ReadInfoHeader(std::span<const std::uint8_t> header) {
    InfoHeader info;
    info.size = static_cast<std::uint32_t>(header.size());
    if (info.size == 12) {  // OS/2 1.x core header: 16-bit unsigned sizes, 3-byte palette entries
        info.width = ReadU16(header, 4);
        info.height = ReadU16(header, 6);
        info.planes = ReadU16(header, 8);
        info.bitCount = ReadU16(header, 10);
        info.os2 = true;
        info.paletteEntryBytes = 3;
        return info;
    }
    info.width = ReadI32(header, 4);
    info.height = ReadI32(header, 8);
    info.planes = ReadU16(header, 12);
    info.bitCount = ReadU16(header, 14);
    // A 16-byte header ends after the bit count, so it keeps the defaults: uncompressed, no stated
    // sizes.
    if (info.size >= 40) {
        info.compression = ReadU32(header, 16);
        info.sizeImage = ReadU32(header, 20);
        info.colorsUsed = ReadU32(header, 32);
    }
    info.os2 = info.size == 16 || info.size == 64;
    return info;
}

// Names the kind of a valid bitmap whose compression is not decoded here;
// empty for the compressions that are, and for values no bitmap uses.
std::string UndecodedCompression(const InfoHeader& info) {
    // The OS/2 meanings come first. In a 64-byte header compression 4 is RLE24, and the switch
    // below would call it JPEG.
    if (info.os2 && info.compression == kOs2Huffman) return "Huffman-compressed OS/2 bitmap";
    if (info.os2 && info.compression == kOs2Rle24) return "RLE24-compressed OS/2 bitmap";
    switch (info.compression) {
        case kJpeg: return "JPEG-compressed bitmap";
        case kPng: return "PNG-compressed bitmap";
        case kCmyk:
        case kCmykRle8:
        case kCmykRle4: return "CMYK bitmap";
        default: return {};
    }
}

// Bit fields count only outside OS/2 headers. This also keeps 64-byte headers away from the mask
// reading in ParseHeaders, which would take other fields for masks.
bool DecodedCompression(const InfoHeader& info) {
    switch (info.compression) {
        case kRgb:
        case kRle8:
        case kRle4: return true;
        case kBitFields:
        case kAlphaBitFields: return !info.os2;
        default: return false;
    }
}

bool ValidBitCount(std::uint16_t bitCount) {
    switch (bitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32: return true;
        default: return false;
    }
}

bool IsRunLength(std::uint32_t compression) { return compression == kRle8 || compression == kRle4; }

// Shifts the run down to bit 0 and adds 1, which clears a solid run: 0x03e0 becomes 0x1f, and 0x1f
// & 0x20 is 0. A gap leaves a bit standing: 5 & 6 is 4. A mask of 0 must leave early, as shifting
// it by its 32 trailing zeros is undefined.
bool OneRunOfBits(std::uint32_t mask) {
    if (mask == 0) return true;
    const std::uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

// Why a set of colour masks cannot be decoded; empty when it can. A mask of 0
// is a channel the pixels do not hold: it reads as 0.
std::string MaskFault(const Layout& layout) {
    // Computed in 64 bits because a 32-bit pixel shifts by 32, which a 32-bit integer cannot do.
    const std::uint64_t pixelBits = (std::uint64_t{1} << layout.bitCount) - 1;
    const struct {
        const char* name;
        std::uint32_t mask;
    } channels[] = {{"red", layout.redMask}, {"green", layout.greenMask}, {"blue", layout.blueMask}};
    for (const auto& channel : channels) {
        if (channel.mask & ~pixelBits)
            return std::string("the ") + channel.name + " mask " + Hex(channel.mask) + " reaches beyond the " +
                   Number(layout.bitCount) + " bits of a pixel";
        if (!OneRunOfBits(channel.mask))
            return std::string("the ") + channel.name + " mask " + Hex(channel.mask) + " is not one run of bits";
    }
    // Pairs are compared, since the union of three masks would not show that two share a bit.
    if ((layout.redMask & layout.greenMask) | (layout.redMask & layout.blueMask) | (layout.greenMask & layout.blueMask))
        return "the colour masks overlap";
    if ((layout.redMask | layout.greenMask | layout.blueMask) == 0) return "the colour masks are all 0";
    return {};
}

// A channel of a 16- or 32-bit pixel, widened to 8 bits by repeating its bits
// from the top (5 bits abcde give abcdeabc), so 0 stays 0 and all ones give 255.
class Channel {
public:
    // The mask 0x03e0 gives a shift of 5 and 5 bits. MaskFault must have passed the mask: with
    // gaps in it, the width would count the holes as bits of the value.
    explicit Channel(std::uint32_t mask)
        : m_mask(mask), m_shift(mask ? std::countr_zero(mask) : 0), m_bits(std::bit_width(mask >> m_shift)) {}

    // Wide channels lose their low bits: 10 bits of 0x3ff shift down by 2 to 0xff. Narrow ones go
    // to the top of the byte and are repeated below: 10011 becomes 10011000, then 10011100.
    std::uint8_t Scale(std::uint32_t pixel) const {
        const std::uint32_t value = (pixel & m_mask) >> m_shift;
        if (m_bits == 0) return 0;
        if (m_bits >= 8) return static_cast<std::uint8_t>(value >> (m_bits - 8));
        std::uint32_t widened = value << (8 - m_bits);
        // The filled part doubles with each pass, so a single bit takes three: 0x80 grows to 0xc0,
        // 0xf0 and 0xff. Five bits are done after one.
        for (int filled = m_bits; filled < 8; filled *= 2) widened |= widened >> filled;
        return static_cast<std::uint8_t>(widened);
    }

private:
    std::uint32_t m_mask;
    // Must stay declared before m_bits, whose initializer reads it; members are initialized in the
    // order of declaration.
    int m_shift;
    int m_bits;
};

// Does no checks of its own: DecodeUncompressed has made sure that the block holds all rows and
// that a row holds its pixels.
void DecodeIndexedRows(const Layout& layout, std::span<const std::uint8_t> block, std::span<std::uint8_t> frame) {
    // A file's palette may be shorter than its indices reach, 16 colours at 8 bits for instance,
    // while the lookup below uses any index up to indexMask. The table has to cover that whole
    // range.
    const auto palette = PaletteTable(layout);
    const unsigned bits = layout.bitCount;
    const unsigned indexMask = (1u << bits) - 1;
    const std::uint64_t frameRowBytes = FrameRowBytes(layout.width);
    for (std::uint64_t row = 0; row < std::uint64_t(layout.rows()); ++row) {
        const std::uint8_t* source = block.data() + row * layout.sourceRowBytes;
        std::uint8_t* target = frame.data() + row * frameRowBytes;
        for (std::uint64_t x = 0; x < std::uint64_t(layout.width); ++x) {
            const std::uint64_t bit = x * bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1
            // by 0; at 1 bit, x = 10 takes byte 1 shifted by 5. The widths 1, 2, 4 and 8 divide 8,
            // so an index never spans two bytes.
            const unsigned index = (source[bit / 8] >> (8 - bits - bit % 8)) & indexMask;
            const Rgb colour = palette[index];
            target[3 * x] = colour.red;
            target[3 * x + 1] = colour.green;
            target[3 * x + 2] = colour.blue;
        }
    }
}

// Serves 16 and 32 bits, with or without masks in the file, as ParseHeaders fills in the customary
// masks where none are given.
void DecodeBitFieldRows(const Layout& layout, std::span<const std::uint8_t> block, std::span<std::uint8_t> frame) {
    const Channel red(layout.redMask), green(layout.greenMask), blue(layout.blueMask);
    const std::uint64_t pixelBytes = layout.bitCount / 8;
    const std::uint64_t frameRowBytes = FrameRowBytes(layout.width);
    for (std::uint64_t row = 0; row < std::uint64_t(layout.rows()); ++row) {
        const std::uint8_t* source = block.data() + row * layout.sourceRowBytes;
        std::uint8_t* target = frame.data() + row * frameRowBytes;
        for (std::uint64_t x = 0; x < std::uint64_t(layout.width); ++x, source += pixelBytes) {
            std::uint32_t pixel = std::uint32_t{source[0]} | std::uint32_t{source[1]} << 8;
            // The upper two bytes are read only for 32-bit pixels; in a 16-bit row they belong to
            // the next pixel, or lie past the block's end after the last one.
            if (pixelBytes == 4) pixel |= std::uint32_t{source[2]} << 16 | std::uint32_t{source[3]} << 24;
            target[3 * x] = red.Scale(pixel);
            target[3 * x + 1] = green.Scale(pixel);
            target[3 * x + 2] = blue.Scale(pixel);
        }
    }
}

// Copies the rows as they are stored, blue first, and then swaps the whole frame in place. Only
// the pixel bytes are copied: padding from the file stays out, so the frame's own padding keeps
// the zeros it was created with.
void DecodeRgb24Rows(const Layout& layout, std::span<const std::uint8_t> block, std::span<std::uint8_t> frame) {
    const std::uint64_t frameRowBytes = FrameRowBytes(layout.width);
    const std::size_t pixelBytes = std::size_t(layout.width) * 3;
    for (std::uint64_t row = 0; row < std::uint64_t(layout.rows()); ++row)
        std::memcpy(frame.data() + row * frameRowBytes, block.data() + row * layout.sourceRowBytes, pixelBytes);
    SwapRedBlue24(frame, layout.width, frameRowBytes);
}

// The two checks hold for any Layout from ParseHeaders, which computes the row size itself. They
// are for a Layout filled in elsewhere, since the row decoders trust these sizes.
bool DecodeUncompressed(const Layout& layout, std::span<const std::uint8_t> block, std::span<std::uint8_t> frame,
                        Problem& problem) {
    // Rounded up to whole bytes: 10 pixels of 1 bit need 2.
    const std::uint64_t pixelBytes = (std::uint64_t(layout.width) * layout.bitCount + 7) / 8;
    if (layout.sourceRowBytes < pixelBytes) {
        Refuse(problem, Refusal::Damaged,
               "damaged: rows of " + Number(layout.sourceRowBytes) + " bytes cannot hold " + Number(layout.width) +
                   " pixels of " + Number(layout.bitCount) + " bits");
        return false;
    }
    const std::uint64_t rowsNeed = layout.sourceRowBytes * std::uint64_t(layout.rows());
    if (block.size() < rowsNeed) {
        Refuse(problem, Refusal::CutShort,
               "cut short: the pixel block holds " + Number(block.size()) + " bytes, its rows need " +
                   Number(rowsNeed));
        return false;
    }
    switch (layout.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8: DecodeIndexedRows(layout, block, frame); return true;
        case 16:
        case 32: DecodeBitFieldRows(layout, block, frame); return true;
        case 24: DecodeRgb24Rows(layout, block, frame); return true;
        default:
            Refuse(problem, Refusal::Damaged, "damaged: " + Number(layout.bitCount) + " bits per pixel");
            return false;
    }
}

// Refuses a frame larger than kMaxFrameBytes.
bool FrameFits(std::uint64_t frameBytes, Problem& problem) {
    // Called before the frame is allocated, both in parsing and in decoding, as the frame's size
    // comes from numbers the file chose.
    if (frameBytes <= kMaxFrameBytes) return true;
    Refuse(problem, Refusal::Unsupported,
           "unsupported kind: a frame of " + Number(frameBytes) + " bytes, more than " + Number(kMaxFrameBytes));
    return false;
}

}  // namespace

// fileStart may be only the beginning of the file, while fileSize is the length of the whole,
// against which the pixel offsets are checked. The checks run in order and the first to fail names
// the problem; later steps use what earlier ones established, so their order matters.
std::optional<Layout> ParseHeaders(std::span<const std::uint8_t> fileStart, std::uint64_t fileSize, Problem& problem) {
    const auto bytes = fileStart.first(std::size_t(std::min<std::uint64_t>(fileStart.size(), fileSize)));
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        return Refuse(problem, Refusal::NotABitmap, "not a bitmap file: it does not start with \"BM\"");
    // The 4 further bytes are the info header's size field, needed before the rest of that header
    // can be measured: 18 bytes in all.
    if (bytes.size() < kFileHeaderSize + 4)
        return Refuse(problem, Refusal::CutShort,
                      "cut short: the file holds " + Number(fileSize) + " bytes, less than its headers");

    Layout layout;
    layout.pixelOffset = ReadU32(bytes, 10);
    layout.infoHeaderSize = ReadU32(bytes, kFileHeaderSize);
    if (!KnownInfoHeaderSize(layout.infoHeaderSize))
        return Refuse(problem, Refusal::NotABitmap,
                      "not a bitmap file: no info header has " + Number(layout.infoHeaderSize) + " bytes");
    // Where the pixels or the palette may begin at the earliest. It moves on below when masks
    // follow the header.
    std::uint64_t headersEnd = kFileHeaderSize + layout.infoHeaderSize;
    if (bytes.size() < headersEnd)
        return Refuse(problem, Refusal::CutShort,
                      "cut short: the headers need " + Number(headersEnd) + " bytes, the file holds " +
                          Number(fileSize));
    const InfoHeader info = ReadInfoHeader(bytes.subspan(kFileHeaderSize, layout.infoHeaderSize));

    if (info.planes != 1)
        return Refuse(problem, Refusal::Damaged,
                      "damaged: the bitmap has " + Number(info.planes) + " colour planes, not 1");
    // Asked before DecodedCompression, so that a sound bitmap of a kind not decoded here is called
    // unsupported and only an unknown value damaged.
    if (const std::string kind = UndecodedCompression(info); !kind.empty())
        return Refuse(problem, Refusal::Unsupported, "unsupported kind: " + kind);
    if (!DecodedCompression(info))
        return Refuse(problem, Refusal::Damaged, "damaged: unknown compression " + Number(info.compression));
    if (info.width <= 0)
        return Refuse(problem, Refusal::Damaged, "damaged: the bitmap is " + Number(info.width) + " pixels wide");
    if (info.height == 0) return Refuse(problem, Refusal::Damaged, "damaged: the bitmap is 0 pixels high");
    // The height is tested with both signs. Past this check both sizes fit the 32-bit fields of
    // the Layout.
    if (info.width > kMaxDimension || info.height > kMaxDimension || -info.height > kMaxDimension)
        return Refuse(problem, Refusal::Unsupported,
                      "unsupported kind: " + decoding::SizeText(info.width, std::int64_t(RowsOf(info.height))) +
                          " pixels, more than " + Number(kMaxDimension) + " in one direction");
    // Told apart from the invalid counts below: 64 bits is a kind of bitmap that exists, so the
    // file is not called damaged.
    if (info.bitCount == 64) return Refuse(problem, Refusal::Unsupported, "unsupported kind: 64 bits per pixel");
    if (!ValidBitCount(info.bitCount))
        return Refuse(problem, Refusal::Damaged, "damaged: " + Number(info.bitCount) + " bits per pixel");

    layout.width = static_cast<std::int32_t>(info.width);
    layout.height = static_cast<std::int32_t>(info.height);
    layout.bitCount = info.bitCount;
    layout.compression = info.compression;
    layout.statedBlockSize = info.sizeImage;

    const bool bitFields = info.compression == kBitFields || info.compression == kAlphaBitFields;
    // RLE8 codes 8-bit indices and RLE4 4-bit ones, and masks need a pixel of 16 or 32 bits. The
    // decoders choose by compression or bit count alone and count on the pair matching.
    if ((info.compression == kRle8 && info.bitCount != 8) || (info.compression == kRle4 && info.bitCount != 4) ||
        (bitFields && info.bitCount != 16 && info.bitCount != 32))
        return Refuse(problem, Refusal::Damaged,
                      "damaged: compression " + Number(info.compression) + " with " + Number(info.bitCount) +
                          " bits per pixel");
    if (IsRunLength(info.compression) && layout.topDown())
        return Refuse(problem, Refusal::Damaged, "damaged: a top-down bitmap cannot be RLE-compressed");

    if (bitFields) {
        // A 40-byte header is followed by the masks; later headers hold them.
        const std::uint64_t masksAt = kFileHeaderSize + 40;
        // Three masks take 12 bytes, and a fourth, for alpha, makes 16; alpha is counted here but
        // not read. In headers of 52 bytes and more the masks stand at the same offset, 54,
        // already inside headersEnd.
        if (info.size == 40) headersEnd += info.compression == kAlphaBitFields ? 16 : 12;
        if (bytes.size() < headersEnd)
            return Refuse(problem, Refusal::CutShort,
                          "cut short: the headers need " + Number(headersEnd) + " bytes, the file holds " +
                              Number(fileSize));
        layout.redMask = ReadU32(bytes, masksAt);
        layout.greenMask = ReadU32(bytes, masksAt + 4);
        layout.blueMask = ReadU32(bytes, masksAt + 8);
    } else if (info.bitCount == 16) {
        // Five bits for each colour, with the top bit unused.
        layout.redMask = 0x7c00;
        layout.greenMask = 0x03e0;
        layout.blueMask = 0x001f;
    } else if (info.bitCount == 32) {
        // The pixel is put together from little-endian bytes, so these masks mean blue first in
        // the file, then green, red and an unused byte.
        layout.redMask = 0xff0000;
        layout.greenMask = 0x00ff00;
        layout.blueMask = 0x0000ff;
    }
    if (info.bitCount == 16 || info.bitCount == 32) {
        if (const std::string fault = MaskFault(layout); !fault.empty())
            return Refuse(problem, Refusal::Damaged, "damaged: " + fault);
    }

    // Also keeps the subtraction for the palette's room, which is unsigned, from wrapping around.
    if (layout.pixelOffset < headersEnd)
        return Refuse(problem, Refusal::Damaged,
                      "damaged: the pixels at offset " + Number(layout.pixelOffset) +
                          " overlap the headers, which end at " + Number(headersEnd));
    // Leaves at least one byte from the pixel offset on, so the available count below cannot wrap
    // around either.
    if (layout.pixelOffset >= fileSize)
        return Refuse(problem, Refusal::CutShort,
                      "cut short: the pixels start at offset " + Number(layout.pixelOffset) + ", the file holds " +
                          Number(fileSize) + " bytes");

    if (info.bitCount <= 8) {
        // The palette lies between the headers and the pixels. A stated count
        // must fit there; an implied one (2^bitCount) shrinks to what fits.
        const std::uint64_t room = (layout.pixelOffset - headersEnd) / info.paletteEntryBytes;
        const std::uint64_t indices = std::uint64_t{1} << info.bitCount;
        // With a 40-byte header and pixels at 1078, the room is (1078 - 54) / 4 = 256 entries.
        if (info.colorsUsed > room)
            return Refuse(problem, Refusal::Damaged,
                          "damaged: a palette of " + Number(info.colorsUsed) +
                              " colours does not fit before the pixels at offset " + Number(layout.pixelOffset));
        // A stated count above 2^bitCount is cut to it, as no index could reach the entries
        // beyond.
        const std::uint64_t entries = std::min(info.colorsUsed ? info.colorsUsed : indices, std::min(indices, room));
        if (entries == 0) return Refuse(problem, Refusal::Damaged, "damaged: the bitmap has no palette");
        const std::uint64_t paletteEnd = headersEnd + entries * info.paletteEntryBytes;
        // The palette ends before the pixels and so inside the file, but only the bytes handed in
        // can be read. With a 124-byte header and 256 colours it ends at 138 + 1024 = 1162, which
        // the caller's window has to cover.
        if (bytes.size() < paletteEnd)
            return Refuse(problem, Refusal::CutShort,
                          "cut short: the palette needs " + Number(paletteEnd) + " bytes, the file holds " +
                              Number(bytes.size()));
        layout.palette.reserve(entries);
        // Entries are stored blue, green, red; a fourth byte, where there is one, is stepped over.
        for (std::uint64_t at = headersEnd; at < paletteEnd; at += info.paletteEntryBytes)
            layout.palette.push_back(Rgb{bytes[at + 2], bytes[at + 1], bytes[at]});
    }

    const std::uint64_t rows = RowsOf(layout.height);
    if (!FrameFits(FrameBytes(layout.width, layout.height), problem)) return std::nullopt;

    const std::uint64_t available = fileSize - layout.pixelOffset;
    if (IsRunLength(layout.compression)) {
        // The length of an RLE stream cannot be worked out from the picture's size, so the stated
        // one is used, and where it is 0, all that is left of the file.
        if (layout.statedBlockSize > available)
            return Refuse(problem, Refusal::CutShort,
                          "cut short: the pixels need " + Number(layout.statedBlockSize) + " bytes at offset " +
                              Number(layout.pixelOffset) + ", the file holds " + Number(fileSize));
        layout.blockSize = layout.statedBlockSize ? layout.statedBlockSize : available;
        // The bound on what a short stream may ask for (see kRleFreePixels).
        const std::uint64_t pixels = std::uint64_t(layout.width) * rows;
        // 5000 × 5000 pixels are above the free limit and need 98,040 commands of 255 pixels, so a
        // stream of under 196,080 bytes is refused. Dividing by 2 first drops an odd last byte,
        // which is no whole command.
        if (pixels > kRleFreePixels && pixels > layout.blockSize / 2 * kRlePixelsPerCommand)
            return Refuse(problem, Refusal::Damaged,
                          "damaged: an RLE stream of " + Number(layout.blockSize) + " bytes is too short for " +
                              decoding::SizeText(layout.width, std::int64_t(rows)) + " pixels");
        return layout;
    }

    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) /
    // 32 * 4 gives 16 bytes for 15 of pixels.
    layout.sourceRowBytes = (std::uint64_t(layout.width) * layout.bitCount + 31) / 32 * 4;
    const std::uint64_t rowsNeed = layout.sourceRowBytes * rows;
    // A stated size of 0 is let through, and one larger than needed is accepted but not used.
    if (layout.statedBlockSize != 0 && layout.statedBlockSize < rowsNeed)
        return Refuse(problem, Refusal::Damaged,
                      "damaged: stated pixel block is smaller than its rows need: " + Number(layout.statedBlockSize) +
                          " bytes stated, " + Number(rowsNeed) + " needed");
    if (rowsNeed > available)
        return Refuse(problem, Refusal::CutShort,
                      "cut short: the pixels need " + Number(rowsNeed) + " bytes at offset " +
                          Number(layout.pixelOffset) + ", the file holds " + Number(fileSize));
    // Exactly what the rows need, so equal pictures give equal frames.
    layout.blockSize = rowsNeed;
    return layout;
}

// The block must start at the picture's first stored byte and may be longer than needed. The frame
// keeps the sign of the height, and uncompressed rows stay in the order they were stored.
std::optional<Frame> DecodeFrame(const Layout& layout, std::span<const std::uint8_t> block, Problem& problem) {
    // A layout that did not come from ParseHeaders must still not make us
    // write outside the frame or read outside the block.
    if (layout.width <= 0 || layout.width > kMaxDimension || layout.height == 0 || layout.height > kMaxDimension ||
        layout.height < -kMaxDimension)
        return Refuse(problem, Refusal::Damaged,
                      "damaged: a picture of " + decoding::SizeText(layout.width, std::int64_t(RowsOf(layout.height))) +
                          " pixels");
    const std::uint64_t frameBytes = FrameBytes(layout.width, layout.height);
    if (!FrameFits(frameBytes, problem)) return std::nullopt;
    if (block.size() < layout.blockSize)
        return Refuse(problem, Refusal::CutShort,
                      "cut short: the pixel block holds " + Number(block.size()) + " bytes, " +
                          Number(layout.blockSize) + " are needed");
    // Cut to the Layout's size, so that trailing bytes of a longer block are not decoded as part
    // of the stream.
    block = block.first(std::size_t(layout.blockSize));

    // The vector starts out as zeros, which is what leaves row padding 0 and pixels that no
    // decoder writes black.
    Frame frame{layout.width, layout.height, std::vector<std::uint8_t>(frameBytes)};
    switch (layout.compression) {
        case kRle8:
        case kRle4:
            if (!DecodeRunLength(layout, block, frame.frame, problem)) return std::nullopt;
            return frame;
        case kRgb:
        case kBitFields:
        case kAlphaBitFields:
            if (!DecodeUncompressed(layout, block, frame.frame, problem)) return std::nullopt;
            return frame;
        default:
            return Refuse(problem, Refusal::Unsupported, "unsupported kind: compression " + Number(layout.compression));
    }
}

namespace {

// Opens the file and passes it on. A bad_alloc from the reading goes through to ReadBitmapFile,
// which turns it into a refusal.
std::optional<Bitmap> ReadBitmapFileOrThrow(const std::string& path, Problem& problem) {
    int error = 0;
    const PosixFile file = PosixFile::OpenForReading(path, error);
    // A folder is named as what it is not, as a FIFO or a device is.
    if (error == EISDIR) error = kNotARegularFile;
    if (!file.IsOpen())
        return Refuse(problem, Refusal::CannotOpen, "cannot open \"" + path + "\": " + ErrorText(error));
    return ReadBitmapFrom(file, path, problem);
}

}  // namespace

// For a file that is already open; path serves only the messages. Running out of memory leaves
// here as an exception, so a direct caller has to catch bad_alloc itself.
std::optional<Bitmap> ReadBitmapFrom(const PosixFile& file, const std::string& path, Problem& problem) {
    int error = 0;
    const std::int64_t size = file.Size(error);
    if (size < 0) return Refuse(problem, Refusal::CannotOpen, "cannot read \"" + path + "\": " + ErrorText(error));
    const std::uint64_t fileSize = std::uint64_t(size);

    std::vector<std::uint8_t> start(std::size_t(std::min<std::uint64_t>(fileSize, kHeaderWindow)));
    const std::int64_t startRead = file.ReadAt(0, start, error);
    if (startRead < 0) return Refuse(problem, Refusal::CannotOpen, "cannot read \"" + path + "\": " + ErrorText(error));
    // A read may bring less than was asked for. Without the cut, ParseHeaders would take the
    // unread zeros for header bytes.
    start.resize(std::size_t(startRead));
    std::optional<Layout> layout = ParseHeaders(start, fileSize, problem);
    if (!layout) return std::nullopt;

    // Allocated only now because ParseHeaders has held blockSize to what the file contains, so a
    // tiny file with large claims cannot ask for a large block.
    std::vector<std::uint8_t> block(std::size_t(layout->blockSize));
    const std::int64_t blockRead = file.ReadAt(layout->pixelOffset, block, error);
    if (blockRead < 0) return Refuse(problem, Refusal::CannotOpen, "cannot read \"" + path + "\": " + ErrorText(error));
    // The size was taken earlier, and a file that shrinks in the meantime passes ParseHeaders but
    // comes up short here.
    if (std::uint64_t(blockRead) < layout->blockSize)
        return Refuse(problem, Refusal::CutShort,
                      "cut short: the file ended after " + Number(blockRead) + " of the " + Number(layout->blockSize) +
                          " pixel bytes at offset " + Number(layout->pixelOffset));
    std::optional<Frame> frame = DecodeFrame(*layout, block, problem);
    if (!frame) return std::nullopt;
    return Bitmap{std::move(*frame), std::move(*layout)};
}

// By the time the handler runs, unwinding has released the block and the frame, which leaves room
// for the message.
std::optional<Bitmap> ReadBitmapFile(const std::string& path, Problem& problem) {
    try {
        return ReadBitmapFileOrThrow(path, problem);
    } catch (const std::bad_alloc&) {
        // The headers were sound and within the limits, the machine had not
        // the memory for the block or the frame.
        return Refuse(problem, Refusal::OutOfMemory, "cannot read \"" + path + "\": not enough memory");
    }
}

}  // namespace bmp
