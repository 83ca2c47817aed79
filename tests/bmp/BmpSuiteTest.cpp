// The BMP Suite as yardstick: good files decode to what other decoders make of
// them (tests/test-inputs/bmp/expected, written by make_expected.py), bad ones
// are refused unless their damage is harmless, questionable ones are decoded
// or refused as stated here, and none of them reads or writes out of bounds.
// Beside them, bitmaps as a common tool writes them decode to what that tool
// and another decoder make of them.
#include "TestPrinting.h"

#include "bmp/BitmapFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace bmp;
using bmp::test::CaseName;
using decoding::Problem;
using decoding::Refusal;

namespace {

const std::filesystem::path kSuite = std::filesystem::path(VELMORA_TEST_INPUTS) / "bmpsuite";
const std::filesystem::path kInputs = std::filesystem::path(VELMORA_TEST_INPUTS) / "bmp";
// Holds one PPM per bitmap, found by the bitmap's file name without its extension. For the bad
// files its mere presence also states that the file must decode.
const std::filesystem::path kExpected = kInputs / "expected";

// The common form in which a decoded frame and an expected file are compared, so row order and
// padding are settled before any pixel is looked at.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // red, green, blue; top row first; rows not padded
};

// Expects a plain P6 header without comment lines. A missing file does not throw: the magic stays
// empty, the checks below fail with the path, and a picture is still returned.
Picture ReadPpm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Picture picture;
    in >> magic >> picture.width >> picture.height >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. Skipping all whitespace
    // here would also swallow leading pixels whose values happen to be those of spaces or line
    // ends.
    in.get();
    // Stream buffer iterators take every byte as it is, whereas formatted reading would drop those
    // that look like whitespace.
    picture.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(magic, "P6") << path;
    EXPECT_EQ(maximum, 255) << path;
    // Catches a file that was cut as well as one with bytes left over.
    EXPECT_EQ(picture.pixels.size(), std::size_t(picture.width) * std::size_t(picture.height) * 3) << path;
    return picture;
}

// The decoded frame as a picture, top row first.
Picture PictureOf(const Bitmap& bitmap) {
    const Layout& layout = bitmap.layout;
    Picture picture{layout.width, layout.rows(), {}};
    for (int row = 0; row < layout.rows(); ++row) {
        // Bottom-up frames keep the file's order, so the top row comes last: with 64 rows, row 0
        // is taken from row 63.
        const int fileRow = layout.topDown() ? row : layout.rows() - 1 - row;
        // Rows in the frame are padded, so the step is FrameRowBytes and not 3 * width: 384 bytes
        // for 127 pixels, of which 381 are used. The product is formed in 64 bits, so a large
        // frame does not overflow an int.
        const auto start = bitmap.frame.begin() + std::ptrdiff_t(std::uint64_t(fileRow) * FrameRowBytes(layout.width));
        // Copies the pixels without the padding. The frame already holds red, green, blue, so no
        // channels are swapped.
        picture.pixels.insert(picture.pixels.end(), start, start + 3 * layout.width);
    }
    return picture;
}

// A missing file is reported as such and the read goes on. Otherwise it would show up only as an
// unexpected refusal, which would hide that the inputs are not there.
std::optional<Bitmap> Read(const std::string& file, Problem& problem) {
    const std::filesystem::path path = kSuite / file;
    if (!std::filesystem::exists(path)) ADD_FAILURE() << "the BMP Suite is missing: " << path;
    return ReadBitmapFile(path.string(), problem);
}

// Each channel may differ by up to its tolerance; names the first pixel that does not.
void ExpectSamePicture(const Picture& actual, const Picture& expected,
                       const std::array<int, 3>& tolerance = {0, 0, 0}) {
    // The sizes have to agree before the loop, which indexes both pictures with the same i. A
    // failed ASSERT leaves only this function, not the test that called it.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    ASSERT_EQ(actual.pixels.size(), expected.pixels.size());
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        // Both bytes are promoted to int, so the difference may be negative and abs gives its
        // size. The remainder of i by 3 is the channel: 0 red, 1 green, 2 blue.
        if (std::abs(actual.pixels[i] - expected.pixels[i]) > tolerance[i % 3]) {
            // For example, i = 385 in a picture 127 wide is pixel 128, so column 1 of row 1,
            // channel 1. The values are printed through int because a byte would come out as a
            // character.
            const std::size_t pixel = i / 3;
            FAIL() << "pixel (" << pixel % std::size_t(actual.width) << ", " << pixel / std::size_t(actual.width)
                   << ") from the top left, channel " << i % 3 << ": " << int(actual.pixels[i]) << " instead of "
                   << int(expected.pixels[i]);
        }
    }
}

// The name is kept apart from the file because GoogleTest allows only letters, digits and
// underscores in a test name: g/pal8-0.bmp becomes pal8_0.
struct GoodFile {
    const char* name;
    const char* file;
};

void PrintTo(const GoodFile& good, std::ostream* out) { *out << good.file; }

class DecodesLikeOtherDecoders : public testing::TestWithParam<GoodFile> {};

// The expected picture is found by the stem, so g/pal8-0.bmp is compared with pal8-0.ppm. No
// tolerance is passed, which means every channel has to match exactly.
TEST_P(DecodesLikeOtherDecoders, PixelForPixel) {
    Problem problem{};
    const std::optional<Bitmap> bitmap = Read(GetParam().file, problem);
    ASSERT_TRUE(bitmap) << problem.reason;
    const std::string stem = std::filesystem::path(GetParam().file).stem().string();
    ExpectSamePicture(PictureOf(*bitmap), ReadPpm(kExpected / (stem + ".ppm")));
}

// A file added here needs its PPM in the expected folder too. The bad files in this list are those
// that must decode, so they have a PPM as well and are absent from the list of refusals.
INSTANTIATE_TEST_SUITE_P(
    BmpSuite, DecodesLikeOtherDecoders,
    testing::Values(
        GoodFile{"pal1", "g/pal1.bmp"}, GoodFile{"pal1bg", "g/pal1bg.bmp"}, GoodFile{"pal1wb", "g/pal1wb.bmp"},
        GoodFile{"pal4", "g/pal4.bmp"}, GoodFile{"pal4gs", "g/pal4gs.bmp"}, GoodFile{"pal4rle", "g/pal4rle.bmp"},
        GoodFile{"pal8_0", "g/pal8-0.bmp"}, GoodFile{"pal8", "g/pal8.bmp"}, GoodFile{"pal8gs", "g/pal8gs.bmp"},
        GoodFile{"pal8nonsquare", "g/pal8nonsquare.bmp"}, GoodFile{"pal8os2", "g/pal8os2.bmp"},
        GoodFile{"pal8rle", "g/pal8rle.bmp"}, GoodFile{"pal8topdown", "g/pal8topdown.bmp"},
        GoodFile{"pal8v4", "g/pal8v4.bmp"}, GoodFile{"pal8v5", "g/pal8v5.bmp"}, GoodFile{"pal8w124", "g/pal8w124.bmp"},
        GoodFile{"pal8w125", "g/pal8w125.bmp"}, GoodFile{"pal8w126", "g/pal8w126.bmp"},
        GoodFile{"rgb16_565", "g/rgb16-565.bmp"}, GoodFile{"rgb16_565pal", "g/rgb16-565pal.bmp"},
        GoodFile{"rgb16", "g/rgb16.bmp"}, GoodFile{"rgb16bfdef", "g/rgb16bfdef.bmp"}, GoodFile{"rgb24", "g/rgb24.bmp"},
        GoodFile{"rgb24pal", "g/rgb24pal.bmp"}, GoodFile{"rgb32", "g/rgb32.bmp"}, GoodFile{"rgb32bf", "g/rgb32bf.bmp"},
        GoodFile{"rgb32bfdef", "g/rgb32bfdef.bmp"},
        // Damaged, harmlessly: wrong density, bfSize or biSizeImage, a
        // blue mask of 0, indices beyond the palette (shown black).
        GoodFile{"badbitssize", "b/badbitssize.bmp"}, GoodFile{"baddens1", "b/baddens1.bmp"},
        GoodFile{"baddens2", "b/baddens2.bmp"}, GoodFile{"badfilesize", "b/badfilesize.bmp"},
        GoodFile{"pal8badindex", "b/pal8badindex.bmp"}, GoodFile{"rgb16_880", "b/rgb16-880.bmp"}),
    CaseName());

// ImageMagick's palette bitmaps: RLE8, each row's padding encoded as a run
// past its last pixel, on its own or as the end of the row's last run.
class DecodesLikeItsWriter : public testing::TestWithParam<GoodFile> {};

// These files lie beside the suite and not in it, so the path is formed here instead of through
// Read.
TEST_P(DecodesLikeItsWriter, PixelForPixel) {
    Problem problem{};
    const std::filesystem::path path = kInputs / GetParam().file;
    const std::optional<Bitmap> bitmap = ReadBitmapFile(path.string(), problem);
    ASSERT_TRUE(bitmap) << problem.reason;
    ExpectSamePicture(PictureOf(*bitmap), ReadPpm(kExpected / (path.stem().string() + ".ppm")));
}

// Rows are padded to a multiple of four bytes: 13 pixels take 3 more, 30 take 2 and 61 take 3. The
// runs therefore pass the row's end by less than four pixels, unlike badrle.bmp below, whose run
// of 10 is refused.
INSTANTIATE_TEST_SUITE_P(ImageMagick, DecodesLikeItsWriter,
                         testing::Values(GoodFile{"PaddingOfThree", "imagemagick-rle8-13x5.bmp"},
                                         GoodFile{"PaddingOfTwo", "imagemagick-rle8-30x9.bmp"},
                                         GoodFile{"WiderPaddingOfThree", "imagemagick-rle8-61x17.bmp"}),
                         CaseName());

// Goes by what is on disk, so a good file added to the suite without a PPM is noticed. It looks
// only for the PPM; the comparison itself needs an entry in the list above. A missing folder makes
// the iterator throw, which GoogleTest reports as a failure.
TEST(BmpSuite, EveryGoodFileIsCompared) {
    for (const auto& entry : std::filesystem::directory_iterator(kSuite / "g")) {
        const std::string stem = entry.path().stem().string();
        EXPECT_TRUE(std::filesystem::exists(kExpected / (stem + ".ppm"))) << "no expected pixels for " << entry.path();
    }
}

// Both kind and reason are stated, as in the header tests, so a file refused for some other fault
// does not pass.
struct RefusedFile {
    const char* name;
    const char* file;
    Refusal kind;
    const char* reason;
};

void PrintTo(const RefusedFile& refused, std::ostream* out) { *out << refused.file; }

class IsRefused : public testing::TestWithParam<RefusedFile> {};

// A missing file would also give no bitmap, but Read adds its own failure then, and the kind and
// reason are compared as well.
TEST_P(IsRefused, WithItsReason) {
    Problem problem{};
    EXPECT_FALSE(Read(GetParam().file, problem));
    EXPECT_EQ(problem.kind, GetParam().kind);
    EXPECT_EQ(problem.reason, GetParam().reason);
}

// Some of these are refused by their headers, others only once the RLE stream is decoded. Columns
// count from 0, so the last one in a 127-pixel row is 126, and a run that starts at 127 has no
// pixel left to paint. In shortfile.bmp the pixels would end at 62 + 1024 = 1086, far past the 273
// bytes there are.
INSTANTIATE_TEST_SUITE_P(
    BmpSuite, IsRefused,
    testing::Values(
        RefusedFile{"badbitcount", "b/badbitcount.bmp", Refusal::Damaged, "damaged: 30000 bits per pixel"},
        RefusedFile{"badheadersize", "b/badheadersize.bmp", Refusal::NotABitmap,
                    "not a bitmap file: no info header has 66 bytes"},
        RefusedFile{"badpalettesize", "b/badpalettesize.bmp", Refusal::Damaged,
                    "damaged: a palette of 305402420 colours does not fit before the pixels at offset 1062"},
        RefusedFile{"badplanes", "b/badplanes.bmp", Refusal::Damaged,
                    "damaged: the bitmap has 30000 colour planes, not 1"},
        RefusedFile{"badrle", "b/badrle.bmp", Refusal::Damaged,
                    "damaged: an RLE run of 10 pixels at column 127 passes the end of the 127-pixel row"},
        RefusedFile{"badrle4", "b/badrle4.bmp", Refusal::Damaged,
                    "damaged: an RLE run of 32 pixels at column 105 passes the end of the 127-pixel row"},
        RefusedFile{"badrle4bis", "b/badrle4bis.bmp", Refusal::Damaged,
                    "damaged: an RLE delta moves to column 172 of the 127-pixel row"},
        RefusedFile{"badrle4ter", "b/badrle4ter.bmp", Refusal::Damaged,
                    "damaged: an RLE delta moves to column 172 of the 127-pixel row"},
        RefusedFile{"badrlebis", "b/badrlebis.bmp", Refusal::Damaged,
                    "damaged: an RLE delta moves to column 172 of the 127-pixel row"},
        RefusedFile{"badrleter", "b/badrleter.bmp", Refusal::Damaged,
                    "damaged: an RLE delta moves to column 172 of the 127-pixel row"},
        RefusedFile{"badwidth", "b/badwidth.bmp", Refusal::Damaged, "damaged: the bitmap is -127 pixels wide"},
        RefusedFile{"reallybig", "b/reallybig.bmp", Refusal::Unsupported,
                    "unsupported kind: 3000000 × 2000000 pixels, more than 32768 in one direction"},
        RefusedFile{"rletopdown", "b/rletopdown.bmp", Refusal::Damaged,
                    "damaged: a top-down bitmap cannot be RLE-compressed"},
        RefusedFile{"shortfile", "b/shortfile.bmp", Refusal::CutShort,
                    "cut short: the pixels need 1024 bytes at offset 62, the file holds 273"},
        RefusedFile{"pal1huffmsb", "q/pal1huffmsb.bmp", Refusal::Unsupported,
                    "unsupported kind: Huffman-compressed OS/2 bitmap"},
        RefusedFile{"rgb24jpeg", "q/rgb24jpeg.bmp", Refusal::Unsupported, "unsupported kind: JPEG-compressed bitmap"},
        RefusedFile{"rgb24png", "q/rgb24png.bmp", Refusal::Unsupported, "unsupported kind: PNG-compressed bitmap"},
        RefusedFile{"rgb24rle24", "q/rgb24rle24.bmp", Refusal::Unsupported,
                    "unsupported kind: RLE24-compressed OS/2 bitmap"},
        RefusedFile{"rgba64", "q/rgba64.bmp", Refusal::Unsupported, "unsupported kind: 64 bits per pixel"}),
    CaseName());

// Walks the folder, so a bad file that neither list names is tested too. Whether it should decode
// depends only on a PPM with its stem being there.
TEST(BmpSuite, EveryBadFileIsDecodedOrRefusedAboveByName) {
    std::size_t listed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSuite / "b")) {
        const std::string stem = entry.path().stem().string();
        const bool decoded = std::filesystem::exists(kExpected / (stem + ".ppm"));
        Problem problem{};
        // Fails both ways: when a file with a PPM is refused, and when a file without one decodes.
        EXPECT_EQ(ReadBitmapFile(entry.path().string(), problem).has_value(), decoded)
            << entry.path() << ": " << problem.reason;
        ++listed;
    }
    // An empty folder would never enter the loop and so pass without testing anything.
    EXPECT_GT(listed, 0u) << "the BMP Suite is missing: " << kSuite;
}

// Questionable files that store a good file's picture another way: they must
// give that picture, within the rounding their narrower channels allow.
struct SamePicture {
    const char* name;
    const char* file;
    const char* expected;  // stem of the expected pixels
    // The largest difference allowed for red, green and blue, in steps of the 0 to 255 scale.
    std::array<int, 3> tolerance;
};

void PrintTo(const SamePicture& same, std::ostream* out) { *out << same.file; }

class GivesTheGoodPicture : public testing::TestWithParam<SamePicture> {};

// The expected stem comes from the case and not from the file's own name, since several files
// share one good picture.
TEST_P(GivesTheGoodPicture, WithinItsChannelsRounding) {
    Problem problem{};
    const std::optional<Bitmap> bitmap = Read(GetParam().file, problem);
    ASSERT_TRUE(bitmap) << problem.reason;
    ExpectSamePicture(PictureOf(*bitmap), ReadPpm(kExpected / (std::string(GetParam().expected) + ".ppm")),
                      GetParam().tolerance);
}

// Files that keep the full values get no tolerance. The 16-bit ones are compared with rgb16 and
// not rgb24, so both sides have lost the same low bits. Where a channel is narrower than 8 bits,
// the tolerance is one step of it in integer division: 255 / 127 = 2 for 7 bits and 255 / 7 = 36
// for 3 bits. Wider channels may be off by 1 from rounding.
INSTANTIATE_TEST_SUITE_P(BmpSuite, GivesTheGoodPicture,
                         testing::Values(SamePicture{"pal8offs", "q/pal8offs.bmp", "pal8", {0, 0, 0}},
                                         SamePicture{"pal8os2_hs", "q/pal8os2-hs.bmp", "pal8", {0, 0, 0}},
                                         SamePicture{"pal8os2_sz", "q/pal8os2-sz.bmp", "pal8", {0, 0, 0}},
                                         SamePicture{"pal8os2sp", "q/pal8os2sp.bmp", "pal8", {0, 0, 0}},
                                         SamePicture{"pal8os2v2", "q/pal8os2v2.bmp", "pal8", {0, 0, 0}},
                                         SamePicture{"pal8os2v2_16", "q/pal8os2v2-16.bmp", "pal8", {0, 0, 0}},
                                         SamePicture{"pal8os2v2_40sz", "q/pal8os2v2-40sz.bmp", "pal8", {0, 0, 0}},
                                         SamePicture{"pal8os2v2_sz", "q/pal8os2v2-sz.bmp", "pal8", {0, 0, 0}},
                                         SamePicture{"pal8oversizepal", "q/pal8oversizepal.bmp", "pal8", {0, 0, 0}},
                                         SamePicture{"rgb24largepal", "q/rgb24largepal.bmp", "rgb24", {0, 0, 0}},
                                         SamePicture{"rgb32fakealpha", "q/rgb32fakealpha.bmp", "rgb24", {0, 0, 0}},
                                         SamePicture{"rgb32h52", "q/rgb32h52.bmp", "rgb24", {0, 0, 0}},
                                         SamePicture{"rgb32_xbgr", "q/rgb32-xbgr.bmp", "rgb24", {0, 0, 0}},
                                         SamePicture{"rgb16faketrns", "q/rgb16faketrns.bmp", "rgb16", {0, 0, 0}},
                                         SamePicture{"rgba16_5551", "q/rgba16-5551.bmp", "rgb16", {0, 0, 0}},
                                         // Channels of 11, 11 and 10 bits; of 7, 18 and 7; of 3, 10 and 3.
                                         SamePicture{"rgb32_111110", "q/rgb32-111110.bmp", "rgb24", {1, 1, 1}},
                                         SamePicture{
                                             "rgb32_7187", "q/rgb32-7187.bmp", "rgb24", {255 / 127, 1, 255 / 127}},
                                         SamePicture{"rgb16_3103", "q/rgb16-3103.bmp", "rgb24", {255 / 7, 1, 255 / 7}}),
                         CaseName());

// RLE files whose streams skip pixels or end early: every pixel is the good
// file's or, where the stream did not reach, black.
struct PartlyPainted {
    const char* name;
    const char* file;
    // Stem of the complete picture, which the file's stream paints only in part.
    const char* expected;
};

void PrintTo(const PartlyPainted& partly, std::ostream* out) { *out << partly.file; }

class PaintsPartOfTheGoodPicture : public testing::TestWithParam<PartlyPainted> {};

// Compares whole pixels and not single channels: a pixel with one right channel and two black ones
// is wrong.
TEST_P(PaintsPartOfTheGoodPicture, AndLeavesTheRestBlack) {
    Problem problem{};
    const std::optional<Bitmap> bitmap = Read(GetParam().file, problem);
    ASSERT_TRUE(bitmap) << problem.reason;
    const Picture actual = PictureOf(*bitmap);
    const Picture expected = ReadPpm(kExpected / (std::string(GetParam().expected) + ".ppm"));
    // The loop takes its bound from the actual picture and indexes the expected one with it, so
    // the two must be equally long.
    ASSERT_EQ(actual.pixels.size(), expected.pixels.size());
    std::size_t black = 0;
    for (std::size_t at = 0; at < actual.pixels.size(); at += 3) {
        // The end is formed by adding 3 to a pointer, because indexing at + 3 would go past the
        // vector for the last pixel.
        const bool same = std::equal(&actual.pixels[at], &actual.pixels[at] + 3, &expected.pixels[at]);
        const bool isBlack = actual.pixels[at] == 0 && actual.pixels[at + 1] == 0 && actual.pixels[at + 2] == 0;
        ASSERT_TRUE(same || isBlack) << "pixel " << at / 3 << " from the top left";
        // Counts pixels that are black where the good picture is not. A pixel that is black in
        // both proves nothing about the stream and is left out.
        black += isBlack && !same;
    }
    // A decoder that painted the complete picture would pass every check in the loop, so at least
    // one pixel must have stayed black.
    EXPECT_GT(black, 0u) << "nothing was left undefined";
}

// Each file needs at least one unreached pixel that is not black in the good picture, or the count
// above stays 0. Both RLE4 and RLE8 are covered, each with a stream cut early and one that skips
// pixels.
INSTANTIATE_TEST_SUITE_P(BmpSuite, PaintsPartOfTheGoodPicture,
                         testing::Values(PartlyPainted{"pal4rlecut", "q/pal4rlecut.bmp", "pal4"},
                                         PartlyPainted{"pal4rletrns", "q/pal4rletrns.bmp", "pal4"},
                                         PartlyPainted{"pal8rlecut", "q/pal8rlecut.bmp", "pal8"},
                                         PartlyPainted{"pal8rletrns", "q/pal8rletrns.bmp", "pal8"}),
                         CaseName());

// The broad check for the questionable files, with or without an entry in the lists above: a
// decoded one must have a frame of full size, a refused one must say why. Whether its pixels are
// right is left to the tests by name.
TEST(BmpSuite, EveryQuestionableFileIsDecodedOrRefusedWithAReason) {
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSuite / "q")) {
        Problem problem{};
        const std::optional<Bitmap> bitmap = ReadBitmapFile(entry.path().string(), problem);
        // The frame must cover each row with its padding, including rows an RLE stream never
        // reached: a 127 × 64 picture needs 384 * 64 = 24576 bytes.
        if (bitmap)
            EXPECT_EQ(bitmap->frame.size(), FrameRowBytes(bitmap->layout.width) * std::uint64_t(bitmap->layout.rows()))
                << entry.path();
        else
            EXPECT_NE(problem.reason, "") << entry.path();
        ++seen;
    }
    // As with the bad files, an empty folder must not count as a pass.
    EXPECT_GT(seen, 0u) << "the BMP Suite is missing: " << kSuite;
}

}  // namespace
