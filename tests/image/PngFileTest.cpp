// The PNG reader against pixels worked out from the samples a file was
// written with: every colour type and bit depth, palettes, transparency,
// interlacing; and damaged files refused with their reason.
#include <cmath>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp/BitmapFile.h"
#include "image/PngFile.h"
#include "support/PngBuilder.h"

namespace {

using decoding::Refusal;
using Rgb = std::array<std::uint8_t, 3>;

// The parameter list fills this by position: name, colour type, bit depth, interlaced,
// transparency. A new field belongs at the end, with a default, or the existing entries shift
// their meaning.
struct Case {
    const char* name;
    std::uint8_t colourType;
    std::uint8_t bitDepth;
    bool interlaced = false;
    bool transparency = false;  // a tRNS chunk: palette alphas or a colour key
    // GoogleTest finds this by argument lookup and shows the case by name; without it a failure
    // would print the struct's raw bytes.
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

std::uint16_t MaxSample(std::uint8_t bitDepth) { return std::uint16_t((1u << bitDepth) - 1); }

// A sample at 8 bits: low depths scaled up exactly, 16 bits keep the top byte.
std::uint8_t To8(std::uint16_t sample, std::uint8_t bitDepth) {
    if (bitDepth == 16) return std::uint8_t(sample >> 8);
    // The division leaves no remainder, because 1, 3, 15 and 255 all divide 255: at 2 bits, sample
    // 2 becomes 2 * 255 / 3 = 170.
    return std::uint8_t(sample * 255u / MaxSample(bitDepth));
}

// Adding 127 before dividing by 255 rounds to the nearest value, and an odd divisor leaves no
// ties. Colour 200 at alpha 128 is 25600 / 255 = 100.39, and (25600 + 127) / 255 gives 100.
std::uint8_t OverBlack(std::uint8_t colour, std::uint8_t alpha) { return std::uint8_t((colour * alpha + 127) / 255); }

// A 16-bit colour over black by its 16-bit alpha, exactly, at 8 bits: what
// a reader that composites before it rounds must come within half a step of.
double ExactOverBlack16(std::uint16_t colour, std::uint16_t alpha) {
    // The product is taken in double, since 65535 * 65535 does not fit a 32-bit int.
    return double(colour) * double(alpha) * 255.0 / (65535.0 * 65535.0);
}
// Full alpha does not make this the same as To8: sample 255 at alpha 65535 is 0.99 and rounds to
// 1, while To8 keeps its top byte, 0. Keyed 16-bit pictures therefore need this function even for
// their opaque pixels.
std::uint8_t OverBlack16(std::uint16_t colour, std::uint16_t alpha) {
    return std::uint8_t(std::lround(ExactOverBlack16(colour, alpha)));
}

// A 7 x 5 picture (odd width: rows have fill bytes; enough rows and columns
// for every interlace pass) whose samples differ from pixel to pixel.
PngRecipe RecipeFor(const Case& c) {
    PngRecipe recipe;
    recipe.width = 7;
    recipe.height = 5;
    recipe.colourType = c.colourType;
    recipe.bitDepth = c.bitDepth;
    recipe.interlaced = c.interlaced;
    const std::size_t count = std::size_t(recipe.width) * recipe.height * ChannelsOf(c.colourType);
    // Palettes stop at 11 entries so that the formulas below stay within a byte: entry 10 is 230,
    // 65, 170. Samples are taken modulo the same range, so no index points past the palette.
    const std::uint32_t range = c.colourType == 3 ? std::min(1u << c.bitDepth, 11u) : 1u << c.bitDepth;
    // The multiplier is odd, so with a range that is a power of two no value returns before the
    // whole range has been used. At 8 bits the first samples are 11 and 40514 % 256 = 66.
    for (std::size_t i = 0; i < count; ++i) recipe.samples.push_back(std::uint16_t((i * 40503u + 11u) % range));
    if (c.colourType == 3) {
        for (std::uint32_t entry = 0; entry < range; ++entry)
            recipe.palette.insert(recipe.palette.end(), {std::uint8_t(entry * 23), std::uint8_t(255 - entry * 19),
                                                         std::uint8_t(entry * 7 + 100)});
        // The list ends one entry before the palette does, which also tests that an index past its
        // end is read as opaque. Entry 0 gets alpha 0, entry 1 gets 25.
        if (c.transparency)
            for (std::uint32_t entry = 0; entry + 1 < range; ++entry)  // the last entry stays opaque
                recipe.transparency.push_back(std::uint16_t(entry * 25));
    } else if (c.transparency) {
        // The key is the first pixel's colour: every pixel of that colour is transparent.
        const int channels = ChannelsOf(c.colourType);
        // In the keyed cases listed below the samples do not repeat within the picture, so the key
        // matches just the first pixel and the others show that near colours stay opaque.
        recipe.transparency.assign(recipe.samples.begin(), recipe.samples.begin() + channels);
    }
    return recipe;
}

// What the reader must give for the pixel at (x, y), y counted from the top.
Rgb ExpectedPixel(const PngRecipe& recipe, std::uint32_t x, std::uint32_t y) {
    const int channels = ChannelsOf(recipe.colourType);
    // Samples lie pixel by pixel, top row first, with the channels of a pixel together.
    const std::uint16_t* s = recipe.samples.data() + (std::size_t(y) * recipe.width + x) * channels;
    const std::uint8_t depth = recipe.bitDepth;
    switch (recipe.colourType) {
        case 0: {
            const bool keyed = !recipe.transparency.empty();
            // A transparent pixel over black is black, whatever its own colour.
            if (keyed && s[0] == recipe.transparency[0]) return {0, 0, 0};
            // A colour key makes it a picture with alpha, composited at its depth.
            const std::uint8_t grey = keyed && depth == 16 ? OverBlack16(s[0], 65535) : To8(s[0], depth);
            return {grey, grey, grey};
        }
        case 2: {
            const bool keyed = !recipe.transparency.empty();
            if (keyed && s[0] == recipe.transparency[0] && s[1] == recipe.transparency[1] &&
                s[2] == recipe.transparency[2])
                return {0, 0, 0};
            if (keyed && depth == 16)
                return {OverBlack16(s[0], 65535), OverBlack16(s[1], 65535), OverBlack16(s[2], 65535)};
            return {To8(s[0], depth), To8(s[1], depth), To8(s[2], depth)};
        }
        case 3: {
            // The sample is an index and is not scaled by the bit depth; palette colours are 8
            // bits at any depth.
            const std::uint8_t* entry = recipe.palette.data() + 3 * s[0];
            const std::uint8_t alpha =
                s[0] < recipe.transparency.size() ? std::uint8_t(recipe.transparency[s[0]]) : 255;
            return {OverBlack(entry[0], alpha), OverBlack(entry[1], alpha), OverBlack(entry[2], alpha)};
        }
        case 4: {
            const std::uint8_t grey =
                depth == 16 ? OverBlack16(s[0], s[1]) : OverBlack(To8(s[0], depth), To8(s[1], depth));
            return {grey, grey, grey};
        }
        // Colour type 6, four channels with alpha last. The default also gives every path through
        // the function a return.
        default: {
            if (depth == 16) return {OverBlack16(s[0], s[3]), OverBlack16(s[1], s[3]), OverBlack16(s[2], s[3])};
            const std::uint8_t alpha = To8(s[3], depth);
            return {OverBlack(To8(s[0], depth), alpha), OverBlack(To8(s[1], depth), alpha),
                    OverBlack(To8(s[2], depth), alpha)};
        }
    }
}

class PngColourTypes : public ::testing::TestWithParam<Case> {};

// 16-bit colours and alphas over black, against the exact values: each
// pixel within half a step. Cutting colour and alpha to 8 bits before
// compositing lands up to 1.77 away on this grid.
TEST(Png16BitAlpha, IsCompositedAtSixteenBitsThenRounded) {
    PngRecipe recipe;
    recipe.width = 64;
    recipe.height = 64;
    recipe.colourType = 6;
    recipe.bitDepth = 16;
    for (std::uint32_t y = 0; y < recipe.height; ++y)
        for (std::uint32_t x = 0; x < recipe.width; ++x) {
            const auto colour = std::uint16_t(x * 1040 + 255);
            const auto alpha = std::uint16_t(y * 1040 + 127);
            // Green falls as red rises, and blue is full, so blue shows the alpha by itself. The
            // casts take the sums modulo 65536: x = 63 gives 65775, stored as 239. The expected
            // values are worked out from the stored samples, so they follow.
            recipe.samples.insert(recipe.samples.end(), {colour, std::uint16_t(65535 - colour), 65535, alpha});
        }
    decoding::Problem problem;
    const auto picture = image::DecodePng(BuildPng(recipe), problem);
    ASSERT_TRUE(picture) << problem.reason;
    const std::size_t rowBytes = bmp::FrameRowBytes(64);
    double worst = 0;
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            // The frame holds its bottom row first, so row y from the top is row 63 - y in memory.
            const std::uint8_t* pixel = picture->frame.data() + (63 - y) * rowBytes + 3 * x;
            const std::uint16_t* s = recipe.samples.data() + (std::size_t(y) * 64 + x) * 4;
            for (int channel = 0; channel < 3; ++channel)
                worst = std::max(worst, std::abs(pixel[channel] - ExactOverBlack16(s[channel], s[3])));
        }
    // Rounding to the nearest step can be off by 0.5 at most; the 1e-9 leaves room for error in
    // the double arithmetic.
    EXPECT_LE(worst, 0.5 + 1e-9);
}

// The picture is always 7 x 5, so the sizes here are written out; they must change together with
// RecipeFor.
TEST_P(PngColourTypes, DecodeToTheExpectedPixelsBottomRowFirst) {
    const PngRecipe recipe = RecipeFor(GetParam());
    const std::vector<std::uint8_t> file = BuildPng(recipe);
    // An empty result means the recipe could not be encoded, for instance a bit depth its colour
    // type does not allow. Stopping here keeps that apart from a failure of the reader.
    ASSERT_FALSE(file.empty()) << "the encoder refused the recipe";
    decoding::Problem problem;
    const auto picture = image::DecodePng(file, problem);
    ASSERT_TRUE(picture) << problem.reason;
    EXPECT_EQ(picture->header.width, 7);
    EXPECT_EQ(picture->header.height, 5);
    EXPECT_EQ(picture->header.interlaced, recipe.interlaced);
    const std::size_t rowBytes = bmp::FrameRowBytes(7);
    ASSERT_EQ(picture->frame.size(), rowBytes * 5);
    for (std::uint32_t y = 0; y < 5; ++y) {
        const std::uint8_t* row = picture->frame.data() + (4 - y) * rowBytes;
        for (std::uint32_t x = 0; x < 7; ++x) {
            const Rgb expected = ExpectedPixel(recipe, x, y);
            const Rgb got = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
            ASSERT_EQ(got, expected) << "first wrong pixel at " << x << ", " << y << " (top row 0)";
        }
        // The pixels of a row end at byte 7 * 3 = 21; what follows up to the row size must be
        // zero, not leftover memory.
        for (std::size_t fill = 21; fill < rowBytes; ++fill) ASSERT_EQ(row[fill], 0) << "fill byte of row " << y;
    }
}

// The names become parts of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, PngColourTypes,
    ::testing::Values(Case{"grey1", 0, 1}, Case{"grey2", 0, 2}, Case{"grey4", 0, 4}, Case{"grey8", 0, 8},
                      Case{"grey16", 0, 16}, Case{"grey8_key", 0, 8, false, true},
                      Case{"grey16_key", 0, 16, false, true}, Case{"rgb8", 2, 8}, Case{"rgb16", 2, 16},
                      Case{"rgb8_key", 2, 8, false, true}, Case{"palette1", 3, 1}, Case{"palette2", 3, 2},
                      Case{"palette4", 3, 4}, Case{"palette8", 3, 8}, Case{"palette4_alpha", 3, 4, false, true},
                      Case{"grey_alpha8", 4, 8}, Case{"grey_alpha16", 4, 16}, Case{"rgba8", 6, 8},
                      Case{"rgba16", 6, 16}, Case{"rgb8_interlaced", 2, 8, true}, Case{"rgba8_interlaced", 6, 8, true},
                      Case{"palette2_alpha_interlaced", 3, 2, true, true}, Case{"grey16_interlaced", 0, 16, true}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The first image data chunk: offset of its data and its length.
std::pair<std::size_t, std::size_t> FirstImageData(const std::vector<std::uint8_t>& file) {
    // Chunks start after the 8-byte signature. Each is a 4-byte length, a 4-byte type, the data
    // and a 4-byte checksum, hence the step of 12 + length: the 13-byte header chunk at 8 leads to
    // the next at 33. The bound keeps length and type inside the file.
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::size_t length = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                                   std::size_t(file[at + 2]) << 8 | file[at + 3];
        if (std::string(file.begin() + std::ptrdiff_t(at + 4), file.begin() + std::ptrdiff_t(at + 8)) == "IDAT")
            return {at + 8, length};
        at += 12 + length;
    }
    // A length of 0 at offset 0 stands for no image data chunk found; the callers do not test for
    // it, as they pass files fresh from GoodFile.
    return {0, 0};
}

// One way to spoil a file and the refusal it must lead to. The function takes its own copy of the
// bytes, and being a plain pointer it accepts only lambdas without captures.
struct Damage {
    const char* name;
    std::vector<std::uint8_t> (*apply)(std::vector<std::uint8_t>);
    Refusal kind;
    const char* reasonStart;
};

std::vector<std::uint8_t> GoodFile() {
    Case rgb{"rgb8", 2, 8};
    return BuildPng(RecipeFor(rgb));
}

// Offsets used below: the signature is bytes 0 to 7, and the header chunk runs from 8 to 32, with
// its width at 16, height at 20 and checksum at 29. A file cut to 33 bytes thus ends exactly after
// its header.
const Damage kDamages[] = {
    {"no signature",
     [](std::vector<std::uint8_t> f) {
         f[1] = 'X';
         return f;
     },
     Refusal::NotABitmap, "not a PNG file"},
    {"ends in its signature",
     [](std::vector<std::uint8_t> f) {
         f.resize(5);
         return f;
     },
     Refusal::NotABitmap, "not a PNG file"},
    {"ends in its header",
     [](std::vector<std::uint8_t> f) {
         f.resize(20);
         return f;
     },
     Refusal::CutShort, "cut short"},
    {"ends after its header",
     [](std::vector<std::uint8_t> f) {
         f.resize(33);
         return f;
     },
     Refusal::CutShort, "cut short"},
    {"ends in its pixels",
     [](std::vector<std::uint8_t> f) {
         f.resize(FirstImageData(f).first + 4);
         return f;
     },
     Refusal::CutShort, "cut short"},
    {"0 pixels wide", [](std::vector<std::uint8_t> f) { return WithHeaderSize(std::move(f), 0, 5); }, Refusal::Damaged,
     "damaged"},
    {"header checksum wrong",
     [](std::vector<std::uint8_t> f) {
         f[29] ^= 1;
         return f;
     },
     Refusal::Damaged, "damaged"},
    {"pixel checksum wrong",
     [](std::vector<std::uint8_t> f) {
         // The data changes while the stored checksum stays, so the two no longer agree.
         f[FirstImageData(f).first + 3] ^= 0x40;
         return f;
     },
     Refusal::Damaged, "damaged"},
    {"pixel stream broken, checksum mended",
     [](std::vector<std::uint8_t> f) {
         const auto [at, length] = FirstImageData(f);
         // The two bytes of the zlib header stay, so the fault lies in the deflate data itself.
         // Its first byte becomes 0xFF - 2 = 0xFD, a block with dynamic codes that claims 257 + 31
         // = 288 length codes, more than the 286 deflate allows.
         for (std::size_t i = 2; i < length; ++i) f[at + i] = std::uint8_t(0xFF - i);
         // A chunk's checksum covers its type and data but not its length, so it starts 4 bytes
         // before the data. With it mended, the refusal has to come from inflating.
         PutBigEndian32(f, at + length, ChunkCrc(f.data() + at - 4, length + 4));
         return f;
     },
     Refusal::Damaged, "damaged"},
    {"wider than the limit", [](std::vector<std::uint8_t> f) { return WithHeaderSize(std::move(f), 40000, 5); },
     Refusal::Unsupported, "unsupported kind: 40000 × 5 pixels, more than 32768 in one direction"},
    {"frame larger than the limit",
     [](std::vector<std::uint8_t> f) { return WithHeaderSize(std::move(f), 30000, 30000); }, Refusal::Unsupported,
     "unsupported kind: a frame of"},
};

TEST(PngRefusals, EachDamageIsRefusedWithItsReason) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        const std::vector<std::uint8_t> file = damage.apply(GoodFile());
        decoding::Problem problem;
        EXPECT_FALSE(image::DecodePng(file, problem));
        EXPECT_EQ(problem.kind, damage.kind) << problem.reason;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix;
        // the reason may go on with details.
        EXPECT_EQ(problem.reason.rfind(damage.reasonStart, 0), 0u) << problem.reason;
    }
}

TEST(PngHeader, IsReadFromTheSignatureAndHeaderChunkAlone) {
    std::vector<std::uint8_t> file = WithHeaderSize(GoodFile(), 640, 480);
    // DecodePng refuses a file of this length as cut short, in the table above; reading the header
    // alone must succeed on it.
    file.resize(33);
    decoding::Problem problem;
    const auto header = image::ReadPngHeader(file, problem);
    ASSERT_TRUE(header) << problem.reason;
    EXPECT_EQ(header->width, 640);
    EXPECT_EQ(header->height, 480);
    EXPECT_EQ(header->colourType, 2);
    EXPECT_EQ(header->bitDepth, 8);
}

}  // namespace
