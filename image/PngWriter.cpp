#include "image/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>

#include "bmp/BitmapFile.h"
#include "decoding/SizeText.h"
#include "image/PngLibraries.h"

namespace image {

namespace {

struct ContextFree {
    void operator()(spng_ctx* context) const { Spng()->CtxFree(context); }
};

// Where the encoder's output goes. An exception may not pass through the C
// library, so a lack of memory is noted and the encoder told of an I/O error.
struct Output {
    std::vector<std::uint8_t> bytes;
    bool outOfMemory = false;
};

int AppendToOutput(spng_ctx*, void* user, void* data, std::size_t length) {
    auto& output = *static_cast<Output*>(user);
    try {
        const auto* from = static_cast<const std::uint8_t*>(data);
        output.bytes.insert(output.bytes.end(), from, from + length);
        return 0;
    } catch (const std::bad_alloc&) {
        output.outOfMemory = true;
        return SPNG_IO_ERROR;
    }
}

std::string Reason(int code, const Output& output) {
    if (output.outOfMemory || code == SPNG_EMEM) return "not enough memory";
    return std::string("cannot encode PNG: ") + Spng()->StrError(code);
}

std::uint32_t ColourAt(const std::uint8_t* pixel) {
    return std::uint32_t(pixel[0]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[2];
}

// The colours of a picture while they fit in a palette, each with its index.
// The transparent colour, when there, takes index 0, so that the tRNS chunk
// needs one entry.
class Palette {
public:
    // False once the row brings the picture past 256 colours.
    bool AddRow(std::span<const std::uint8_t> row) {
        std::uint32_t previous = kNone;
        for (std::size_t at = 0; at + 3 <= row.size(); at += 3) {
            const std::uint32_t colour = ColourAt(&row[at]);
            if (colour == previous) continue;  // a run of one colour, the common case in sprites
            previous = colour;
            const std::size_t slot = SlotOf(colour);
            if (m_slots[slot].colour == colour) continue;
            if (m_size == kMaxColours) return false;
            m_slots[slot] = {colour, std::uint8_t(m_size)};
            m_colours[m_size++] = colour;
        }
        return true;
    }

    // Gives the colour index 0, if the picture has it.
    void PutFirst(std::uint32_t colour) {
        Slot& chosen = m_slots[SlotOf(colour)];
        if (chosen.colour != colour || chosen.index == 0) return;
        Slot& first = m_slots[SlotOf(m_colours[0])];
        std::swap(m_colours[0], m_colours[chosen.index]);
        first.index = chosen.index;
        chosen.index = 0;
    }

    bool StartsWith(std::uint32_t colour) const { return m_size > 0 && m_colours[0] == colour; }
    std::size_t Size() const { return m_size; }
    std::uint32_t Colour(std::size_t index) const { return m_colours[index]; }
    // The index of a colour, or -1 for one that is not in the palette.
    int IndexOf(std::uint32_t colour) const {
        const Slot& slot = m_slots[SlotOf(colour)];
        return slot.colour == colour ? slot.index : -1;
    }

    // The fewest bits a pixel that number every colour.
    std::uint8_t BitDepth() const { return m_size <= 2 ? 1 : m_size <= 4 ? 2 : m_size <= 16 ? 4 : 8; }

private:
    static constexpr std::size_t kMaxColours = 256;
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;  // no 24-bit colour
    struct Slot {
        std::uint32_t colour = kNone;
        std::uint8_t index = 0;
    };
    // Open addressing, never more than half full.
    static constexpr std::size_t kSlots = 2 * kMaxColours;

    // Where the colour is, or the free slot it would take.
    std::size_t SlotOf(std::uint32_t colour) const {
        std::size_t at = (colour * 0x9E3779B1u) >> 23;  // the top 9 bits: 0 to kSlots - 1
        while (m_slots[at].colour != colour && m_slots[at].colour != kNone) at = (at + 1) % kSlots;
        return at;
    }

    std::array<Slot, kSlots> m_slots{};
    std::array<std::uint32_t, kMaxColours> m_colours{};
    std::size_t m_size = 0;
};

// The source's row, or an empty span with the reason in error.
std::span<const std::uint8_t> RowOf(const RowFromTop& rowFromTop, std::uint32_t row, std::size_t rowBytes,
                                    std::string& error) {
    const std::span<const std::uint8_t> pixels = rowFromTop(row);
    if (pixels.empty() || pixels.size() == rowBytes) return pixels;
    error = "cannot encode PNG: row " + std::to_string(row) + " holds " + std::to_string(pixels.size()) +
            " bytes, not " + std::to_string(rowBytes);
    return {};
}

// What the first pass over a picture tells the encoder.
enum class Picture { FewColours, Smooth, Random, NoRow };

// How far a row's bytes lie from those of the pixel to their left, summed as
// the adaptive filter choice sums them: a byte of random picture lies 64 off
// on average, one of a drawn or photographed picture far less.
std::uint64_t SizeOfDifferences(std::span<const std::uint8_t> row) {
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < row.size(); ++at) {
        const std::uint8_t difference = std::uint8_t(row[at] - (at >= 3 ? row[at - 3] : 0));
        sum += std::min<unsigned>(difference, 256u - difference);
    }
    return sum;
}

// Whether a palette holds every colour of the picture (the transparent
// colour, if any, first) and, when not, whether its rows look random, from
// one pass over its rows that stops at the 257th colour once the first
// kSampleBytes are sampled.
Picture LookAt(std::uint32_t width, std::uint32_t height, const RowFromTop& rowFromTop,
               std::optional<std::uint32_t> transparent, Palette& palette, std::string& error) {
    constexpr std::uint64_t kSampleBytes = 32 * 1024;
    constexpr std::uint64_t kRandomDifference = 48;
    bool fewColours = true;
    std::uint64_t sampled = 0, differences = 0;
    for (std::uint32_t row = 0; row < height && (fewColours || sampled < kSampleBytes); ++row) {
        const std::span<const std::uint8_t> pixels = RowOf(rowFromTop, row, std::size_t(width) * 3, error);
        if (pixels.empty()) return Picture::NoRow;
        if (fewColours) fewColours = palette.AddRow(pixels);
        if (sampled < kSampleBytes) {
            differences += SizeOfDifferences(pixels);
            sampled += pixels.size();
        }
    }
    if (fewColours) {
        if (transparent) palette.PutFirst(*transparent);
        return Picture::FewColours;
    }
    return differences >= kRandomDifference * sampled ? Picture::Random : Picture::Smooth;
}

// A row of red, green, blue as palette indices, packed at the palette's depth
// from the high bits of each byte down. False when the row holds a colour
// the palette lacks: the picture changed between the passes.
bool IndexRow(const Palette& palette, std::span<const std::uint8_t> pixels, std::span<std::uint8_t> indices) {
    const unsigned depth = palette.BitDepth();
    std::fill(indices.begin(), indices.end(), 0);
    std::uint32_t previous = 0xFFFFFFFF;
    int index = 0;
    for (std::size_t pixel = 0; pixel * 3 < pixels.size(); ++pixel) {
        const std::uint32_t colour = ColourAt(&pixels[pixel * 3]);
        if (colour != previous) {
            previous = colour;
            index = palette.IndexOf(colour);
            if (index < 0) return false;
        }
        const std::size_t bit = pixel * depth;
        indices[bit / 8] |= std::uint8_t(index << (8 - depth - bit % 8));
    }
    return true;
}

// Rows of width × channels bytes, or of palette indices, and how they are
// filtered and deflated.
struct Layout {
    std::uint8_t colourType;
    std::size_t channels;
    const Palette* palette;
    std::optional<std::uint32_t> transparent;
    int filters;
    int strategy;
};

// Filters and deflate as common encoders choose them: palette rows
// unfiltered, since differences of indices mean nothing; other rows each
// with the filter that leaves the smallest differences, zlib's level 6.
// A picture that looks random does not shrink whatever the filter, and
// deflate only spends time looking for repeats in it: one cheap filter and
// runs alone.
constexpr Layout kPaletteLayout{SPNG_COLOR_TYPE_INDEXED, 3, nullptr, std::nullopt, SPNG_DISABLE_FILTERING,
                                Z_DEFAULT_STRATEGY};
constexpr Layout kSmoothLayout{SPNG_COLOR_TYPE_TRUECOLOR, 3, nullptr, std::nullopt, SPNG_FILTER_CHOICE_ALL,
                               Z_DEFAULT_STRATEGY};
constexpr Layout kRandomLayout{SPNG_COLOR_TYPE_TRUECOLOR, 3, nullptr, std::nullopt, SPNG_FILTER_CHOICE_SUB, Z_RLE};
constexpr Layout kAlphaLayout{
    SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 4, nullptr, std::nullopt, SPNG_FILTER_CHOICE_ALL, Z_DEFAULT_STRATEGY};

std::optional<std::vector<std::uint8_t>> Encode(std::uint32_t width, std::uint32_t height, const Layout& layout,
                                                const RowFromTop& rowFromTop, std::string& error) {
    if (!Spng()) {
        error = std::string("cannot encode PNG: ") + kSpngName + " cannot be loaded";
        return std::nullopt;
    }
    std::unique_ptr<spng_ctx, ContextFree> context(Spng()->CtxNew(SPNG_CTX_ENCODER));
    if (!context) {
        error = "not enough memory";
        return std::nullopt;
    }
    Output output;
    spng_ihdr header{};
    header.width = width;
    header.height = height;
    header.bit_depth = layout.palette ? layout.palette->BitDepth() : 8;
    header.color_type = layout.colourType;
    int code = Spng()->SetPngStream(context.get(), AppendToOutput, &output);
    if (code == 0) code = Spng()->SetIhdr(context.get(), &header);
    spng_trns transparent{};  // as a colour, or as palette entry 0
    if (layout.transparent) {
        transparent.red = std::uint16_t(*layout.transparent >> 16);
        transparent.green = std::uint16_t(*layout.transparent >> 8 & 0xFF);
        transparent.blue = std::uint16_t(*layout.transparent & 0xFF);
    }
    if (layout.palette) {
        spng_plte plte{};
        plte.n_entries = std::uint32_t(layout.palette->Size());
        for (std::size_t i = 0; i < layout.palette->Size(); ++i) {
            const std::uint32_t colour = layout.palette->Colour(i);
            plte.entries[i] = {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour), 0xFF};
        }
        if (code == 0) code = Spng()->SetPlte(context.get(), &plte);
        transparent.n_type3_entries = 1;
        transparent.type3_alpha[0] = 0;
    }
    const bool marked = layout.transparent && (!layout.palette || layout.palette->StartsWith(*layout.transparent));
    if (code == 0 && marked) code = Spng()->SetTrns(context.get(), &transparent);
    if (code == 0) code = Spng()->SetOption(context.get(), SPNG_FILTER_CHOICE, layout.filters);
    if (code == 0) code = Spng()->SetOption(context.get(), SPNG_IMG_COMPRESSION_LEVEL, 6);
    if (code == 0) code = Spng()->SetOption(context.get(), SPNG_IMG_COMPRESSION_STRATEGY, layout.strategy);
    if (code == 0)
        code = Spng()->EncodeImage(context.get(), nullptr, 0, SPNG_FMT_PNG,
                                   SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    const std::size_t rowBytes = std::size_t(width) * layout.channels;
    std::vector<std::uint8_t> indices(layout.palette ? (std::size_t(width) * header.bit_depth + 7) / 8 : 0);
    for (std::uint32_t row = 0; code == 0 && row < height; ++row) {
        std::span<const std::uint8_t> pixels = RowOf(rowFromTop, row, rowBytes, error);
        if (pixels.empty()) return std::nullopt;
        if (layout.palette) {
            if (!IndexRow(*layout.palette, pixels, indices)) {
                error = "cannot encode PNG: row " + std::to_string(row) + " changed while it was encoded";
                return std::nullopt;
            }
            pixels = indices;
        }
        code = Spng()->EncodeRow(context.get(), pixels.data(), pixels.size());
        // The last row ends the image, and the file is finalised after it.
        if (code == SPNG_EOI && row + 1 == height) code = 0;
    }
    if (code != 0) {
        error = Reason(code, output);
        return std::nullopt;
    }
    return std::move(output.bytes);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePng(std::uint32_t width, std::uint32_t height,
                                                   const RowFromTop& rowFromTop, std::string& error,
                                                   std::optional<Colour> transparent) {
    const std::optional<std::uint32_t> key = transparent ? std::optional(ColourAt(transparent->data())) : std::nullopt;
    Palette palette;
    Layout layout;
    switch (LookAt(width, height, rowFromTop, key, palette, error)) {
        case Picture::FewColours:
            layout = kPaletteLayout;
            layout.palette = &palette;
            break;
        case Picture::Smooth: layout = kSmoothLayout; break;
        case Picture::Random: layout = kRandomLayout; break;
        case Picture::NoRow: return std::nullopt;
    }
    layout.transparent = key;
    return Encode(width, height, layout, rowFromTop, error);
}

std::optional<std::vector<std::uint8_t>> EncodePngWithAlpha(std::uint32_t width, std::uint32_t height,
                                                            const RowFromTop& rowFromTop, std::string& error) {
    return Encode(width, height, kAlphaLayout, rowFromTop, error);
}

std::optional<std::vector<std::uint8_t>> EncodeFramePng(std::int32_t width, std::int32_t height,
                                                        std::span<const std::uint8_t> frame, std::string& error) {
    const bmp::FrameView view{width, height, frame};
    if (!view.whole()) {
        error = "cannot encode PNG: a frame of " + decoding::SizeText(width, height) + " needs " +
                std::to_string(view.bytes()) + " bytes, it holds " + std::to_string(frame.size());
        return std::nullopt;
    }
    return EncodePng(
        std::uint32_t(width), std::uint32_t(view.rows()), [&](std::uint32_t row) { return view.pixelsFromTop(row); },
        error, Colour{0, 0, 0});
}

}  // namespace image
