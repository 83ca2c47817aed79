/*
 * Builds small bitmap files in memory and checks what ParseHeaders makes of them: either a refusal
 * with its exact kind and reason, or a Layout with the expected size, offsets, palette and masks.
 * The helpers below return a BitmapRecipe with matching header fields and pixels; a test bends a
 * field or two, BuildBitmap turns the recipe into bytes, and some tests then change or cut those
 * bytes. Tables of cases drive the parameterised tests, and single tests cover what does not fit a
 * table. No state passes between tests, since each builds its own file and Problem.
 */
#include "TestPrinting.h"
#include "support/BitmapRecipe.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace bmp;
using namespace bmp::test;
using decoding::Problem;
using decoding::Refusal;

namespace {

// Sizes the pixels from the arguments, so a height or width changed later leaves them as they
// were. For 2 × 2 that is two rows of 6 bytes padded to 8, or 16 bytes. A negative height, meaning
// top-down, counts by its magnitude; the most negative value has no positive counterpart, so that
// case sets the height afterwards through Built.
BitmapRecipe Rgb24(std::int32_t width, std::int32_t height) {
    BitmapRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.pixels.assign(FrameRowBytes(width) * std::uint64_t(height < 0 ? -height : height), 0x40);
    return recipe;
}

// The palette length is independent of the bit count, so a test can give too few or too many
// entries. Rows are rounded up to 32 bits: 4 pixels of 8 bits give (32 + 31) / 32 * 4 = 4 bytes,
// and 1 or 4 bits per pixel also come to 4, so the two rows take 8 bytes.
BitmapRecipe Indexed(std::uint16_t bitCount, std::size_t paletteEntries) {
    BitmapRecipe recipe;
    recipe.width = 4;
    recipe.height = 2;
    recipe.bitCount = bitCount;
    recipe.palette.assign(paletteEntries, Rgb{10, 20, 30});
    recipe.pixels.assign((4 * bitCount + 31) / 32 * 4 * 2, 0);
    return recipe;
}

// Two 16-bit pixels fill a row of 4 bytes, so the 8 bytes are two rows. The height stays at the
// recipe's default. Callers may pass masks that contradict each other, as nothing is checked here.
BitmapRecipe BitFields16(std::vector<std::uint32_t> masks) {
    BitmapRecipe recipe;
    recipe.width = 2;
    recipe.bitCount = 16;
    recipe.compression = kBitFields;
    recipe.masks = std::move(masks);
    recipe.pixels.assign(8, 0);
    return recipe;
}

// The stream goes in as given, whether or not it fills the picture. The full palette of 256
// entries takes 1024 bytes, which puts the pixels at 14 + 40 + 1024 = 1078, the offset the refusal
// texts below rely on.
BitmapRecipe Rle8(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> stream) {
    BitmapRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = 8;
    recipe.compression = kRle8;
    recipe.palette.assign(256, Rgb{1, 2, 3});
    recipe.pixels = std::move(stream);
    return recipe;
}

// Applies the change after a helper has sized the pixels, which is how a header comes to
// contradict its data. The recipe is taken by value, so the change stays within this one file.
template <typename Change>
std::vector<std::uint8_t> Built(BitmapRecipe recipe, Change change) {
    change(recipe);
    return BuildBitmap(recipe);
}

// The offset must lie inside the file. Offset 1 is the second letter of the signature; offset 14
// is the low byte of the info header's size, stored little-endian, so writing 66 there turns 40
// into 66.
std::vector<std::uint8_t> WithByte(std::vector<std::uint8_t> file, std::size_t at, std::uint8_t value) {
    file[at] = value;
    return file;
}

// Meant for sizes below the file's own: a larger one would append zero bytes instead of cutting.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> file, std::size_t size) {
    file.resize(size);
    return file;
}

// The file is a function, not bytes, so it is built when its test runs and not while the table is
// initialised.
struct RefusalCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> file;
    Refusal kind;
    std::string reason;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages;
// without it, it would fall back to dumping the object's bytes.
void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class RefusedHeaders : public testing::TestWithParam<RefusalCase> {};

// The reason is compared word for word, so a change to a message in the parser needs the same
// change in the table. The whole file is passed as the window here, so both sizes agree.
TEST_P(RefusedHeaders, AreRefusedWithAReason) {
    const RefusalCase& refusal = GetParam();
    const std::vector<std::uint8_t> file = refusal.file();
    Problem problem{};
    EXPECT_FALSE(ParseHeaders(file, file.size(), problem).has_value());
    EXPECT_EQ(problem.kind, refusal.kind);
    EXPECT_EQ(problem.reason, refusal.reason);
}

// Several of these files have more than one fault, and the expected text then also fixes which
// check comes first. FrameTooLarge, for instance, holds only 16 bytes of pixels, yet must be
// refused for its size and not as cut short.
const RefusalCase kRefusals[] = {
    {"Empty", [] { return std::vector<std::uint8_t>{}; }, Refusal::NotABitmap,
     "not a bitmap file: it does not start with \"BM\""},
    {"WrongSignature", [] { return WithByte(BuildBitmap(Rgb24(2, 2)), 1, 'A'); }, Refusal::NotABitmap,
     "not a bitmap file: it does not start with \"BM\""},
    {"FileHeaderOnly", [] { return Truncated(BuildBitmap(Rgb24(2, 2)), 14); }, Refusal::CutShort,
     "cut short: the file holds 14 bytes, less than its headers"},
    {"UnknownInfoHeaderSize", [] { return WithByte(BuildBitmap(Rgb24(2, 2)), 14, 66); }, Refusal::NotABitmap,
     "not a bitmap file: no info header has 66 bytes"},
    {"InfoHeaderCut", [] { return Truncated(BuildBitmap(Rgb24(2, 2)), 30); }, Refusal::CutShort,
     "cut short: the headers need 54 bytes, the file holds 30"},
    {"TwoPlanes", [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.planes = 2; }); }, Refusal::Damaged,
     "damaged: the bitmap has 2 colour planes, not 1"},
    {"ZeroWidth", [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.width = 0; }); }, Refusal::Damaged,
     "damaged: the bitmap is 0 pixels wide"},
    {"NegativeWidth", [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.width = -127; }); }, Refusal::Damaged,
     "damaged: the bitmap is -127 pixels wide"},
    {"ZeroHeight", [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.height = 0; }); }, Refusal::Damaged,
     "damaged: the bitmap is 0 pixels high"},
    {"TooWide",
     [] {
         // The pixels remain those of a 2 × 2 picture; the limit on each side has to stop this
         // before any pixel data is looked for.
         return Built(Rgb24(2, 2), [](BitmapRecipe& s) {
             s.width = 3000000;
             s.height = 2000000;
         });
     },
     Refusal::Unsupported, "unsupported kind: 3000000 × 2000000 pixels, more than 32768 in one direction"},
    {"MostNegativeHeight",
     [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.height = std::numeric_limits<std::int32_t>::min(); }); },
     Refusal::Unsupported, "unsupported kind: 2 × 2147483648 pixels, more than 32768 in one direction"},
    {"FrameTooLarge",
     [] {
         // Each side is exactly at the limit of 32768 and passes, so the limit on the whole frame
         // has to catch it: 32768 * 3 = 98304 bytes a row, times 32768 rows, is 3221225472.
         return Built(Rgb24(2, 2), [](BitmapRecipe& s) {
             s.width = 32768;
             s.height = 32768;
         });
     },
     Refusal::Unsupported, "unsupported kind: a frame of 3221225472 bytes, more than 1073741824"},
    {"BitCount30000", [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.bitCount = 30000; }); }, Refusal::Damaged,
     "damaged: 30000 bits per pixel"},
    {"BitCountZero", [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.bitCount = 0; }); }, Refusal::Damaged,
     "damaged: 0 bits per pixel"},
    {"BitCount64", [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.bitCount = 64; }); }, Refusal::Unsupported,
     "unsupported kind: 64 bits per pixel"},
    {"Jpeg",
     [] {
         // A bit count of 0 is damage in BitCountZero above, but not here: the compression has to
         // be recognised before the bit count is judged.
         return Built(Rgb24(2, 2), [](BitmapRecipe& s) {
             s.bitCount = 0;
             s.compression = 4;
         });
     },
     Refusal::Unsupported, "unsupported kind: JPEG-compressed bitmap"},
    {"Png",
     [] {
         return Built(Rgb24(2, 2), [](BitmapRecipe& s) {
             s.infoHeaderSize = 124;
             s.compression = 5;
         });
     },
     Refusal::Unsupported, "unsupported kind: PNG-compressed bitmap"},
    {"Os2Huffman",
     [] {
         // The header size decides what a compression number means. With 64 bytes, 3 is Huffman;
         // after a 40-byte header the same 3 stands for bit fields.
         return Built(Indexed(1, 2), [](BitmapRecipe& s) {
             s.infoHeaderSize = 64;
             s.compression = 3;
         });
     },
     Refusal::Unsupported, "unsupported kind: Huffman-compressed OS/2 bitmap"},
    {"Os2Rle24",
     [] {
         // The same holds for 4, which is RLE24 in a 64-byte header and JPEG in the Jpeg case
         // above.
         return Built(Rgb24(2, 2), [](BitmapRecipe& s) {
             s.infoHeaderSize = 64;
             s.compression = 4;
         });
     },
     Refusal::Unsupported, "unsupported kind: RLE24-compressed OS/2 bitmap"},
    {"UnknownCompression", [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.compression = 99; }); },
     Refusal::Damaged, "damaged: unknown compression 99"},
    {"Rle8WithFourBits", [] { return Built(Indexed(4, 16), [](BitmapRecipe& s) { s.compression = kRle8; }); },
     Refusal::Damaged, "damaged: compression 1 with 4 bits per pixel"},
    {"Rle4WithEightBits", [] { return Built(Indexed(8, 16), [](BitmapRecipe& s) { s.compression = kRle4; }); },
     Refusal::Damaged, "damaged: compression 2 with 8 bits per pixel"},
    {"BitFieldsWith24Bits",
     [] {
         // The masks are sound ones for 16 bits, so only the pairing of bit fields with 24 bits is
         // left to refuse.
         return Built(BitFields16({0x7c00, 0x03e0, 0x001f}), [](BitmapRecipe& s) { s.bitCount = 24; });
     },
     Refusal::Damaged, "damaged: compression 3 with 24 bits per pixel"},
    {"RleTopDown",
     [] {
         // The negative height makes it top-down. The stream is just an end-of-bitmap mark, since
         // the refusal must come from the header.
         return BuildBitmap(Rle8(2, -2, {0, 1}));
     },
     Refusal::Damaged, "damaged: a top-down bitmap cannot be RLE-compressed"},
    {"MasksCut",
     [] {
         // Three masks follow the 40-byte header, so the headers end at 14 + 40 + 12 = 66, and a
         // cut at 60 falls inside the second mask.
         return Truncated(BuildBitmap(BitFields16({0xf800, 0x07e0, 0x001f})), 60);
     },
     Refusal::CutShort, "cut short: the headers need 66 bytes, the file holds 60"},
    {"MaskOfTwoRuns",
     [] {
         // 0xf0f0 sets bits 4 to 7 and 12 to 15. The other two masks fill the gaps without
         // touching it, so no overlap can be reported instead.
         return BuildBitmap(BitFields16({0xf0f0, 0x0f00, 0x000f}));
     },
     Refusal::Damaged, "damaged: the red mask 0xf0f0 is not one run of bits"},
    {"MaskBeyondPixel",
     [] {
         // 0x1f0000 is a single run, but it covers bits 16 to 20, and a 16-bit pixel ends at bit
         // 15.
         return BuildBitmap(BitFields16({0x1f0000, 0x07e0, 0x001f}));
     },
     Refusal::Damaged, "damaged: the red mask 0x1f0000 reaches beyond the 16 bits of a pixel"},
    {"MasksOverlap",
     [] {
         // Each mask is one run within 16 bits, but red and green share bit 10: 0xfc00 & 0x07e0 =
         // 0x0400.
         return BuildBitmap(BitFields16({0xfc00, 0x07e0, 0x001f}));
     },
     Refusal::Damaged, "damaged: the colour masks overlap"},
    {"MasksAllZero",
     [] {
         // Only all three being 0 is refused; a single empty channel is accepted, as the
         // ZeroChannel case further down shows.
         return BuildBitmap(BitFields16({0, 0, 0}));
     },
     Refusal::Damaged, "damaged: the colour masks are all 0"},
    {"PixelsInsideHeaders", [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.pixelOffset = 40; }); },
     Refusal::Damaged, "damaged: the pixels at offset 40 overlap the headers, which end at 54"},
    {"PixelsPastTheEnd",
     [] {
         // Without pixels the file ends at 54, exactly where they should start. An offset equal to
         // the file size already counts as cut short.
         return Built(Rgb24(2, 2), [](BitmapRecipe& s) {
             s.pixels.clear();
             s.sizeImage = 16;
         });
     },
     Refusal::CutShort, "cut short: the pixels start at offset 54, the file holds 54 bytes"},
    {"PaletteLargerThanItsRoom",
     [] { return Built(Indexed(8, 256), [](BitmapRecipe& s) { s.colorsUsed = 305402420; }); }, Refusal::Damaged,
     "damaged: a palette of 305402420 colours does not fit before the pixels at offset 1078"},
    {"NoPalette", [] { return BuildBitmap(Indexed(8, 0)); }, Refusal::Damaged, "damaged: the bitmap has no palette"},
    {"StatedBlockTooSmall", [] { return Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.sizeImage = 15; }); },
     Refusal::Damaged, "damaged: stated pixel block is smaller than its rows need: 15 bytes stated, 16 needed"},
    {"PixelsCut", [] { return Truncated(BuildBitmap(Rgb24(64, 64)), 4000); }, Refusal::CutShort,
     "cut short: the pixels need 12288 bytes at offset 54, the file holds 4000"},
    {"RleStreamLongerThanTheFile",
     [] {
         // The two stream bytes end the file at 1078 + 2 = 1080. For RLE the stated size is the
         // length of the stream, so 100 bytes cannot be met; for plain rows a stated size that is
         // too large is ignored.
         return Built(Rle8(2, 2, {0, 1}), [](BitmapRecipe& s) { s.sizeImage = 100; });
     },
     Refusal::CutShort, "cut short: the pixels need 100 bytes at offset 1078, the file holds 1080"},
    // Line ends and an early end of bitmap could leave all of it black, but
    // no encoder writes that, and a frame of 192 MB would be allocated.
    {"RleStreamTooShortForItsPicture", [] { return BuildBitmap(Rle8(8000, 8000, std::vector<std::uint8_t>(200, 0))); },
     Refusal::Damaged, "damaged: an RLE stream of 200 bytes is too short for 8000 × 8000 pixels"},
};

INSTANTIATE_TEST_SUITE_P(ParseHeaders, RefusedHeaders, testing::ValuesIn(kRefusals), CaseName());

// The file is 14 + 40 + 1024 + 8 = 1086 bytes, so the cuts run from 0 to 1085 and fall in the file
// header, info header, palette and pixels in turn. The uncut file is left out, as it would parse.
TEST(ParseHeaders, RefusesEveryTruncationOfAGoodFileWithoutReadingPastIt) {
    BitmapRecipe recipe = Indexed(8, 256);
    const std::vector<std::uint8_t> whole = BuildBitmap(recipe);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        // A copy of exactly `size` bytes lets AddressSanitizer see any read past them.
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        // A new Problem on each pass keeps the reason of an earlier cut from satisfying the check
        // below.
        Problem problem{};
        EXPECT_FALSE(ParseHeaders(cut, cut.size(), problem).has_value()) << size;
        EXPECT_NE(problem.reason, "") << size;
    }
}

// The height keeps its sign in the layout, while rows() gives its magnitude. A row of 3 pixels
// takes 9 bytes, padded to 12, so two rows make a block of 24.
TEST(ParseHeaders, PlainTwentyFourBits) {
    const std::vector<std::uint8_t> file = BuildBitmap(Rgb24(3, -2));
    Problem problem{};
    const std::optional<Layout> layout = Parse(file, problem);
    // ASSERT ends the test here on a refusal, so the empty optional is never dereferenced below;
    // the other tests that read a layout do the same.
    ASSERT_TRUE(layout) << problem.reason;
    EXPECT_EQ(layout->width, 3);
    EXPECT_EQ(layout->height, -2);
    EXPECT_EQ(layout->rows(), 2);
    EXPECT_TRUE(layout->topDown());
    EXPECT_TRUE(layout->isPlain24());
    EXPECT_EQ(layout->pixelOffset, 54u);
    EXPECT_EQ(layout->sourceRowBytes, 12u);
    EXPECT_EQ(layout->blockSize, 24u);
    EXPECT_TRUE(layout->palette.empty());
}

// The stated size is kept in statedBlockSize, while blockSize is worked out as 2 rows * 8 bytes =
// 16. A stated size below that is refused, as StatedBlockTooSmall shows.
TEST(ParseHeaders, BlockIsWhatTheRowsNeedWhateverTheHeaderStates) {
    // A stated size beyond the file is harmless for rows whose length is known.
    const std::vector<std::uint8_t> file = Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.sizeImage = 2129587950; });
    Problem problem{};
    const std::optional<Layout> layout = Parse(file, problem);
    ASSERT_TRUE(layout) << problem.reason;
    EXPECT_EQ(layout->statedBlockSize, 2129587950u);
    EXPECT_EQ(layout->blockSize, 16u);
}

// The headers end at 54, so 46 bytes lie unused before the pixels. An offset past the headers is
// accepted, one inside them is refused, and the gap does not count towards the block.
TEST(ParseHeaders, GapBeforeThePixels) {
    const std::vector<std::uint8_t> file = Built(Rgb24(2, 2), [](BitmapRecipe& s) { s.pixelOffset = 100; });
    Problem problem{};
    const std::optional<Layout> layout = Parse(file, problem);
    ASSERT_TRUE(layout) << problem.reason;
    EXPECT_EQ(layout->pixelOffset, 100u);
    EXPECT_EQ(layout->blockSize, 16u);
}

// Uses the longest info header in these tests with a full palette: 14 + 124 + 1024 = 1162 bytes
// have to fit in the window.
TEST(ParseHeaders, HeaderWindowIsEnoughForEveryKind) {
    BitmapRecipe recipe = Indexed(8, 256);
    recipe.infoHeaderSize = 124;
    // 1000 × 100 pixels of one byte need no padding. The pixels make the file long enough to take
    // the window from, since first() must not be asked for more than the span holds.
    recipe.pixels.assign(100000, 0);
    recipe.width = 1000;
    recipe.height = 100;
    const std::vector<std::uint8_t> file = BuildBitmap(recipe);
    Problem problem{};
    // The parser sees only the window but is told the size of the whole file. With the window's
    // size instead, the pixels could look cut short.
    const std::optional<Layout> layout = ParseHeaders(std::span(file).first(kHeaderWindow), file.size(), problem);
    ASSERT_TRUE(layout) << problem.reason;
    EXPECT_EQ(layout->palette.size(), 256u);
}

// Unlike RefusalCase this holds the recipe itself, so it is made when the suite is registered; the
// file is still built inside the test.
struct PaletteCase {
    const char* name;
    BitmapRecipe recipe;
    std::size_t entries;
};

void PrintTo(const PaletteCase& palette, std::ostream* out) { *out << palette.name; }

class PaletteSize : public testing::TestWithParam<PaletteCase> {};

// The count is the smallest of what applies: the stated number, 2^bitCount, and the entries that
// fit before the pixels. A stated number too large for that room is refused instead of reduced, as
// PaletteLargerThanItsRoom shows.
TEST_P(PaletteSize, IsWhatTheHeaderAndTheRoomBeforeThePixelsAllow) {
    const std::vector<std::uint8_t> file = BuildBitmap(GetParam().recipe);
    Problem problem{};
    const std::optional<Layout> layout = Parse(file, problem);
    ASSERT_TRUE(layout) << problem.reason;
    EXPECT_EQ(layout->palette.size(), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(ParseHeaders, PaletteSize,
                         testing::Values(PaletteCase{"ImpliedByBitCount", Indexed(4, 16), 16},
                                         PaletteCase{"Stated",
                                                     [] {
                                                         // Fewer than the 256 colours that 8 bits can index
                                                         // is valid when the header says so.
                                                         auto s = Indexed(8, 12);
                                                         s.colorsUsed = 12;
                                                         return s;
                                                     }(),
                                                     12},
                                         // Entries beyond 2^bitCount cannot be used: they are dropped.
                                         PaletteCase{"StatedBeyondTheIndices",
                                                     [] {
                                                         auto s = Indexed(1, 5);
                                                         s.colorsUsed = 5;
                                                         return s;
                                                     }(),
                                                     2},
                                         // With no stated count, the room before the pixels bounds it.
                                         PaletteCase{"ImpliedButShorter", Indexed(8, 100), 100},
                                         PaletteCase{"CoreHeader",
                                                     [] {
                                                         // A 12-byte header has no field for the number of
                                                         // colours, so the count can only come from the room:
                                                         // 252 * 3 = 756 bytes before the pixels.
                                                         auto s = Indexed(8, 252);
                                                         s.infoHeaderSize = 12;
                                                         return s;
                                                     }(),
                                                     252}),
                         CaseName());

// Entries of four bytes would put the pixels at 34 instead of 32. The six channel values all
// differ, so a wrong entry size or swapped channels shows in the second entry.
TEST(ParseHeaders, CoreHeaderPaletteHasThreeByteEntries) {
    BitmapRecipe recipe = Indexed(1, 0);
    recipe.infoHeaderSize = 12;
    recipe.palette = {Rgb{1, 2, 3}, Rgb{4, 5, 6}};
    const std::vector<std::uint8_t> file = BuildBitmap(recipe);
    Problem problem{};
    const std::optional<Layout> layout = Parse(file, problem);
    ASSERT_TRUE(layout) << problem.reason;
    EXPECT_EQ(layout->pixelOffset, 14u + 12u + 6u);
    ASSERT_EQ(layout->palette.size(), 2u);
    EXPECT_EQ(layout->palette[1].red, 4);
    EXPECT_EQ(layout->palette[1].green, 5);
    EXPECT_EQ(layout->palette[1].blue, 6);
}

// The expected masks are listed apart from the recipe's, since the parser may have to ignore those
// or supply its own.
struct MaskCase {
    const char* name;
    BitmapRecipe recipe;
    std::uint32_t red, green, blue;
};

void PrintTo(const MaskCase& masks, std::ostream* out) { *out << masks.name; }

class Masks : public testing::TestWithParam<MaskCase> {};

// Depending on header and compression, the masks are the defaults for the bit count, follow a
// 40-byte header, or lie within a longer one.
TEST_P(Masks, ComeFromWhereTheHeaderKeepsThem) {
    const std::vector<std::uint8_t> file = BuildBitmap(GetParam().recipe);
    Problem problem{};
    const std::optional<Layout> layout = Parse(file, problem);
    ASSERT_TRUE(layout) << problem.reason;
    EXPECT_EQ(layout->redMask, GetParam().red);
    EXPECT_EQ(layout->greenMask, GetParam().green);
    EXPECT_EQ(layout->blueMask, GetParam().blue);
}

// The 16 bytes hold four 32-bit pixels; width and height stay at the recipe's defaults. A fourth
// mask, where given, is alpha, which the tests do not compare.
BitmapRecipe Pixels32(std::uint32_t infoHeaderSize, std::uint32_t compression, std::vector<std::uint32_t> masks) {
    BitmapRecipe recipe;
    recipe.infoHeaderSize = infoHeaderSize;
    recipe.bitCount = 32;
    recipe.compression = compression;
    recipe.masks = std::move(masks);
    recipe.pixels.assign(16, 0);
    return recipe;
}

// The masks stored in 32-bit files differ from the defaults, so a parser that fell back to the
// defaults would fail the bit-field cases, and one that read them regardless would fail
// V4HeaderWithoutBitFields.
INSTANTIATE_TEST_SUITE_P(
    ParseHeaders, Masks,
    testing::Values(
        MaskCase{"Default16",
                 [] {
                     // With no masks and no bit-field compression, 16 bits per pixel means five
                     // bits a channel, hence green 0x03e0 and not 0x07e0.
                     auto s = BitFields16({});
                     s.compression = kRgb;
                     return s;
                 }(),
                 0x7c00, 0x03e0, 0x001f},
        MaskCase{"Default32", Pixels32(40, kRgb, {}), 0xff0000, 0xff00, 0xff},
        MaskCase{"AfterInfoHeader", BitFields16({0xf800, 0x07e0, 0x001f}), 0xf800, 0x07e0, 0x001f},
        MaskCase{"AlphaAfterInfoHeader", Pixels32(40, kAlphaBitFields, {0xff000000, 0xff00, 0xff, 0xff0000}),
                 0xff000000, 0xff00, 0xff},
        MaskCase{"InsideV2Header", Pixels32(52, kBitFields, {0xff000000, 0xff00, 0xff}), 0xff000000, 0xff00, 0xff},
        MaskCase{"InsideV5Header", Pixels32(124, kBitFields, {0xff, 0xff00, 0xff0000, 0xff000000}), 0xff, 0xff00,
                 0xff0000},
        // Without bit-field compression the masks of a V4 header do not apply.
        MaskCase{"V4HeaderWithoutBitFields", Pixels32(108, kRgb, {0xff, 0xff00, 0xff0000}), 0xff0000, 0xff00, 0xff},
        MaskCase{"ZeroChannel", BitFields16({0xff00, 0x00ff, 0}), 0xff00, 0x00ff, 0}),
    CaseName());

// The stream is two rows, each a run of two pixels, then the end of bitmap at byte 8 and two bytes
// beyond it. A stated size of 0 takes all 10 bytes up to the end of the file, a stated 8 leaves
// the last two out. Compressed rows have no fixed length, so sourceRowBytes is 0.
TEST(ParseHeaders, RleBlockIsTheStatedStreamOrTheRestOfTheFile) {
    const std::vector<std::uint8_t> stream = {2, 7, 0, 0, 2, 7, 0, 1, 0xaa, 0xbb};
    for (const auto& [stated, block] : {std::pair{0u, 10u}, std::pair{8u, 8u}}) {
        BitmapRecipe recipe = Rle8(2, 2, stream);
        recipe.sizeImage = stated;
        const std::vector<std::uint8_t> file = BuildBitmap(recipe);
        Problem problem{};
        const std::optional<Layout> layout = Parse(file, problem);
        ASSERT_TRUE(layout) << problem.reason;
        EXPECT_EQ(layout->blockSize, block);
        EXPECT_EQ(layout->sourceRowBytes, 0u);
    }
}

}  // namespace
