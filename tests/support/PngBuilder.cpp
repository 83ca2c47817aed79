/*
 * Encodes a recipe's samples into a PNG through libspng, and alters finished PNG files byte by
 * byte. BuildPng sets header, palette and transparency in the encoder before it hands over the
 * rows that PackRows laid out. The altering functions work on chunk offsets in a well formed file:
 * WithHeaderSize patches a copy in place, while the image data functions go through Rebuilt, which
 * takes the file apart and writes a new one. Whatever they write gets its checksum from ChunkCrc.
 */
#include "support/PngBuilder.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

int ChannelsOf(std::uint8_t colourType) {
    switch (colourType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        // Grey (0) and palette (3) pictures hold one sample a pixel: the grey value or the palette
        // index.
        default: return 1;
    }
}

namespace {

// Samples packed as the PNG rows hold them: big-endian for 16 bits, several
// to a byte below 8, each row starting on a byte.
std::vector<std::uint8_t> PackRows(const PngRecipe& recipe) {
    const std::size_t perRow = std::size_t(recipe.width) * ChannelsOf(recipe.colourType);
    // Rounded up to whole bytes: 3 grey pixels of 2 bits are 6 bits, (6 + 7) / 8 = 1 byte.
    const std::size_t rowBytes = (perRow * recipe.bitDepth + 7) / 8;
    std::vector<std::uint8_t> rows(rowBytes * recipe.height);
    for (std::size_t y = 0; y < recipe.height; ++y)
        for (std::size_t i = 0; i < perRow; ++i) {
            // Too few samples make at() throw std::out_of_range; any beyond the picture are
            // ignored.
            const std::uint16_t sample = recipe.samples.at(y * perRow + i);
            std::uint8_t* row = rows.data() + y * rowBytes;
            if (recipe.bitDepth == 16) {
                // libspng takes 16-bit samples in the host's order for SPNG_FMT_PNG.
                std::uint16_t* wide = reinterpret_cast<std::uint16_t*>(row);
                wide[i] = sample;
            } else if (recipe.bitDepth == 8) {
                row[i] = std::uint8_t(sample);
            } else {
                const std::size_t bit = i * recipe.bitDepth;
                // The leftmost sample takes the high bits. At depth 2, sample 1 starts at bit 2
                // and is shifted by 8 - 2 - 2 = 4, so a value of 3 gives 0x30. The OR needs the
                // row zeroed beforehand and each sample below 2^bitDepth, or it would spill into
                // its neighbour.
                row[bit / 8] |= std::uint8_t(sample << (8 - recipe.bitDepth - bit % 8));
            }
        }
    return rows;
}

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

std::vector<std::uint8_t> BuildPng(const PngRecipe& recipe) {
    std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
    // Without this option there would be no buffer for spng_get_png_buffer to return at the end.
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = recipe.width;
    ihdr.height = recipe.height;
    ihdr.bit_depth = recipe.bitDepth;
    ihdr.color_type = recipe.colourType;
    ihdr.interlace_method = recipe.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    if (spng_set_ihdr(context.get(), &ihdr)) return {};
    if (!recipe.palette.empty()) {
        spng_plte plte{};
        plte.n_entries = std::uint32_t(recipe.palette.size() / 3);
        for (std::uint32_t i = 0; i < plte.n_entries; ++i)
            plte.entries[i] = {recipe.palette[3 * i], recipe.palette[3 * i + 1], recipe.palette[3 * i + 2], 0};
        if (spng_set_plte(context.get(), &plte)) return {};
    }
    if (!recipe.transparency.empty()) {
        spng_trns trns{};
        // The meaning of the list depends on the colour type: an alpha for each palette entry, one
        // grey, or three values that together name one transparent colour.
        if (recipe.colourType == 3) {
            trns.n_type3_entries = std::uint32_t(recipe.transparency.size());
            for (std::size_t i = 0; i < recipe.transparency.size(); ++i)
                trns.type3_alpha[i] = std::uint8_t(recipe.transparency[i]);
        } else if (recipe.colourType == 0) {
            trns.gray = recipe.transparency[0];
        } else {
            trns.red = recipe.transparency[0];
            trns.green = recipe.transparency[1];
            trns.blue = recipe.transparency[2];
        }
        if (spng_set_trns(context.get(), &trns)) return {};
    }
    std::vector<std::uint8_t> rows = PackRows(recipe);
    if (spng_encode_image(context.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) return {};
    std::size_t size = 0;
    int error = 0;
    void* encoded = spng_get_png_buffer(context.get(), &size, &error);
    if (!encoded || error) return {};
    std::vector<std::uint8_t> file(static_cast<std::uint8_t*>(encoded), static_cast<std::uint8_t*>(encoded) + size);
    // libspng hands the buffer over to the caller, and it comes from malloc, so it is freed here
    // once copied.
    std::free(encoded);
    return file;
}

// The CRC-32 that PNG uses, one bit at a time, lowest bit first. The factor 0u - (crc & 1u) is all
// ones when the bit shifted out is 1 and zero otherwise, so the polynomial is applied without a
// branch. Over the four bytes "IEND" it gives 0xAE426082.
std::uint32_t ChunkCrc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
}

std::vector<std::uint8_t> WithHeaderSize(std::vector<std::uint8_t> file, std::uint32_t width, std::uint32_t height) {
    // Signature (8), chunk length (4), "IHDR" (4), width, height, ...; the
    // checksum covers the type and 13 bytes of data.
    PutBigEndian32(file, 16, width);
    PutBigEndian32(file, 20, height);
    // The type starts at 8 + 4 = 12, the checksum covers 4 + 13 = 17 bytes, and it is stored right
    // behind them at 29. It must come after both sizes are written.
    PutBigEndian32(file, 29, ChunkCrc(file.data() + 12, 17));
    return file;
}

namespace {

std::uint32_t BigEndian32At(const std::vector<std::uint8_t>& file, std::size_t at) {
    return std::uint32_t(file[at]) << 24 | std::uint32_t(file[at + 1]) << 16 | std::uint32_t(file[at + 2]) << 8 |
           file[at + 3];
}

// Appends length, type, data and checksum, 12 bytes more than the data. The length counts the data
// alone, while the checksum covers the type as well, hence size + 4 from at + 4. The data must not
// lie inside the file being extended, since resize may move its bytes.
void AppendChunk(std::vector<std::uint8_t>& file, const char* type, const std::uint8_t* data, std::size_t size) {
    const std::size_t at = file.size();
    file.resize(at + 12 + size);
    PutBigEndian32(file, at, std::uint32_t(size));
    std::copy_n(type, 4, file.begin() + std::ptrdiff_t(at + 4));
    std::copy_n(data, size, file.begin() + std::ptrdiff_t(at + 8));
    PutBigEndian32(file, at + 8 + size, ChunkCrc(file.data() + at + 4, size + 4));
}

// The file rebuilt with its image data joined in one chunk; beforeImageData
// may add chunks ahead of it.
template <typename BeforeImageData>
std::vector<std::uint8_t> Rebuilt(const std::vector<std::uint8_t>& file, BeforeImageData beforeImageData) {
    std::vector<std::uint8_t> rebuilt(file.begin(), file.begin() + 8), imageData, after;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = BigEndian32At(file, at);
        const auto chunk = file.begin() + std::ptrdiff_t(at);
        if (std::equal(chunk + 4, chunk + 8, "IDAT")) {
            imageData.insert(imageData.end(), chunk + 8, chunk + 8 + std::ptrdiff_t(length));
        } else {
            // Image data already collected tells the two sides apart, so the other chunks keep
            // their order and their side of it.
            std::vector<std::uint8_t>& to = imageData.empty() ? rebuilt : after;
            to.insert(to.end(), chunk, chunk + 12 + std::ptrdiff_t(length));
        }
        // A header chunk at 8 with 13 bytes of data puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    // Called once all chunks that preceded the image data are in place, so added ones land
    // directly before it.
    beforeImageData(rebuilt);
    AppendChunk(rebuilt, "IDAT", imageData.data(), imageData.size());
    rebuilt.insert(rebuilt.end(), after.begin(), after.end());
    return rebuilt;
}

}  // namespace

// Joining changes no pixel, because the data of all IDAT chunks forms one zlib stream wherever it
// is cut.
std::vector<std::uint8_t> WithOneImageDataChunk(const std::vector<std::uint8_t>& file) {
    return Rebuilt(file, [](std::vector<std::uint8_t>&) {});
}

std::vector<std::uint8_t> PaddedBeforeImageData(const std::vector<std::uint8_t>& file, std::size_t count,
                                                std::size_t bytesEach) {
    const std::vector<std::uint8_t> padding(bytesEach, 0);
    return Rebuilt(file, [&](std::vector<std::uint8_t>& rebuilt) {
        // The small first letter marks the chunk as ancillary, so a decoder that does not know it
        // may skip it. Each adds bytesEach + 12 bytes: three of 100 make the file 336 longer.
        for (std::size_t i = 0; i < count; ++i) AppendChunk(rebuilt, "pdNg", padding.data(), padding.size());
    });
}
