/*
 * Runs the converter on small pictures written to a temporary folder and compares the strips it
 * leaves, byte for byte, with records put together here. Appending treats its pictures one by one
 * and gives a result for each, while a make takes a whole list or leaves the output as it was. The
 * tests therefore usually read the output before a failing call and compare it afterwards.
 * Progress callbacks change files or cancel at a chosen frame, and process limits on file size and
 * open files are set in child processes, so they end with the child.
 */
#include "kinestrip/Converter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>

#include "file/FileIdentity.h"
#include "kinestrip/FrameHeader.h"
#include "support/BitmapBuilder.h"
#include "support/BitmapRecipe.h"
#include "support/KinestripRecords.h"
#include "support/Limits.h"
#include "support/PngBuilder.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempDir.h"

using kinestrip::AppendBitmapFrames;
using kinestrip::DecodeFrameHeader;
using kinestrip::EncodeFrameHeader;
using kinestrip::ExistingStrip;
using kinestrip::FrameHeader;
using kinestrip::FrameResult;
using kinestrip::FrameSource;
using kinestrip::FrameStatus;
using kinestrip::MakeFrameHeader;
using kinestrip::MakeKinestrip;
using kinestrip::MakeKinestripFrom;
using kinestrip::MakeStage;
using kinestrip::StripReport;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The record the converter must write for a well-formed 24-bit bitmap:
// the header, then every stored row with each pixel's bytes reversed and
// the fill bytes exactly as the bitmap held them.
Bytes ExpectedRecord(const Bitmap24Fixture& fixture) {
    const Bytes file = BuildBitmap24(fixture);
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 3 gives 9 bytes of pixels and a
    // row of 12.
    const std::size_t rowBytes = RowBytes24(fixture.width);
    // A negative height means that the top row is stored first. It still counts rows, so the loop
    // needs its absolute value, while the header below keeps the sign.
    const std::size_t rows = std::size_t(std::abs(fixture.height));
    const auto header = EncodeFrameHeader(MakeFrameHeader(fixture.width, fixture.height));
    Bytes record(header.begin(), header.end());
    for (std::size_t row = 0; row < rows; ++row) {
        // The pixels start after the 14-byte file header and the 40-byte info header, plus any
        // gap. With a width of 2 and a gap of 70, row 1 starts at 54 + 70 + 8 = 132.
        const std::uint8_t* line = file.data() + 54 + fixture.gapBeforePixels + row * rowBytes;
        for (int x = 0; x < fixture.width; ++x) {
            // A bitmap stores blue, green, red; a record holds red, green, blue. Taking bytes 2,
            // 1, 0 of each pixel turns them round without touching the neighbours.
            record.push_back(line[3 * x + 2]);
            record.push_back(line[3 * x + 1]);
            record.push_back(line[3 * x]);
        }
        // The rest of the row is copied unchanged. For a width of 2 these are bytes 6 and 7; for a
        // width of 4 the range is empty.
        record.insert(record.end(), line + fixture.width * 3, line + rowBytes);
    }
    return record;
}

// Gives each test a temporary folder of its own and the path of an output that does not exist yet,
// so a test that wants an existing strip has to make one first.
class Converter : public ::testing::Test {
protected:
    // Writes the fixture under the given name and returns its path. Using a name twice in one test
    // replaces the earlier file, also for paths already put in a list.
    std::string Bitmap(const std::string& name, const Bitmap24Fixture& fixture) {
        const std::string path = dir / name;
        WriteFileBytes(path, BuildBitmap24(fixture));
        return path;
    }
    // A 64 x 64 bitmap: a record of 12312 bytes, large enough to fail part way.
    std::string BigBitmap(const std::string& name = "big.bmp") {
        // 64 pixels take 192 bytes, which needs no fill, so the block is 192 * 64 = 12288 bytes
        // and the header adds 24.
        Bitmap24Fixture big;
        big.width = 64;
        big.height = 64;
        return Bitmap(name, big);
    }
    // Must stay declared before the output path, whose initialiser uses it: members are
    // initialised in the order of their declaration.
    TempDir dir;
    std::string out = dir / "out.ks";
};

// Spells the record out by hand instead of calling ExpectedRecord, so an error shared by that
// helper and the converter would still show here.
TEST_F(Converter, TwoByTwoBitmapBecomesTheFortyByteRecord) {
    Bitmap24Fixture fixture;
    // Row 0 is the first one stored, the bottom one. Its left pixel is B0 60 10 in the file and
    // the pixel above that is B2 62 12.
    fixture.pixel = [](int x, int row) {
        // blue, green, red; distinct per pixel so a wrong order shows
        return std::array<std::uint8_t, 3>{std::uint8_t(0xB0 + 2 * row + x), std::uint8_t(0x60 + 2 * row + x),
                                           std::uint8_t(0x10 + 2 * row + x)};
    };
    fixture.fillByte = 0x5A;
    const std::string bitmap = Bitmap("a.bmp", fixture);

    // The paths are variable arguments closed by a null pointer. This call passes a plain C
    // string; other tests pass std::string to the same function.
    const auto results = AppendBitmapFrames(out, bitmap.c_str(), nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Written()) << results[0].reason;
    // The header is six little-endian 32-bit values: 2 and 2 for the size, 0x18 for 24 bits a
    // pixel, and last 0x10, the 16 bytes of two rows of 2 * 3 + 2 bytes.
    const Bytes expected = {0x02, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x18, 0, 0, 0, 0x01, 0, 0, 0, 0x10, 0, 0, 0,
                            // bottom row: left pixel red, green, blue; right pixel; two fill bytes
                            0x10, 0x60, 0xB0, 0x11, 0x61, 0xB1, 0x5A, 0x5A, 0x12, 0x62, 0xB2, 0x13, 0x63, 0xB3, 0x5A,
                            0x5A};
    EXPECT_EQ(ReadFileBytes(out), expected);
}

class EveryWidth : public Converter, public ::testing::WithParamInterface<std::int32_t> {};

// Three rows make the block cross two row ends, where a reversal that ignores the fill bytes goes
// out of step.
TEST_P(EveryWidth, EveryRowIsReversedAndFillBytesKept) {
    Bitmap24Fixture fixture;
    fixture.width = GetParam();
    fixture.height = 3;
    // A fill byte that is not zero tells bytes copied from the bitmap apart from padding the
    // converter might have written itself.
    fixture.fillByte = 0xA7;
    AppendBitmapFrames(out, Bitmap("w.bmp", fixture), nullptr);
    EXPECT_EQ(ReadFileBytes(out), ExpectedRecord(fixture));
}

// Widths 1 to 3 have 1 to 3 fill bytes per row, 4 has none; 5 and 7 catch a
// reversal that walks the block in plain 3-byte steps across row ends.
INSTANTIATE_TEST_SUITE_P(Widths, EveryWidth, ::testing::Values(1, 2, 3, 4, 5, 7));

TEST_F(Converter, AppendingAgainKeepsEarlierRecordsInFront) {
    Bitmap24Fixture fixture;
    const std::string a = Bitmap("a.bmp", fixture), b = Bitmap("b.bmp", fixture), c = Bitmap("c.bmp", fixture);
    AppendBitmapFrames(out, a, b, c, nullptr);
    const Bytes first = ReadFileBytes(out);
    // Each 2 x 2 record is 24 + 16 = 40 bytes, so three of them make 120. The check stops the test
    // here if it fails, because the ranges below rely on these lengths.
    ASSERT_EQ(first.size(), 120u);
    AppendBitmapFrames(out, a, b, c, nullptr);
    const Bytes both = ReadFileBytes(out);
    ASSERT_EQ(both.size(), 240u);
    EXPECT_EQ(Bytes(both.begin(), both.begin() + 120), first);
    EXPECT_EQ(Bytes(both.begin() + 120, both.end()), first);
}

TEST_F(Converter, TopDownBitmapKeepsItsNegativeHeightAndRowOrder) {
    Bitmap24Fixture fixture;
    fixture.width = 3;
    // The minus sign marks the top row as stored first. The converter must neither drop the sign
    // nor turn the four rows over.
    fixture.height = -4;
    AppendBitmapFrames(out, Bitmap("t.bmp", fixture), nullptr);
    const Bytes record = ReadFileBytes(out);
    EXPECT_EQ(record, ExpectedRecord(fixture));
    // The expected record is built with the converter's own header functions, so the height is
    // also decoded and compared with a plain number.
    EXPECT_EQ(DecodeFrameHeader(std::span<const std::uint8_t, 24>(record.data(), 24)).height, -4);
}

TEST_F(Converter, ZeroStatedBlockSizeIsComputedSoNoPixelIsLost) {
    Bitmap24Fixture fixture;
    fixture.width = 3;
    // Bitmaps may state 0 for the size of an uncompressed block. Here it has to be worked out as 2
    // rows of 12 bytes, and the record's header must state those 24 bytes, as ExpectedRecord does.
    fixture.sizeImage = 0;
    AppendBitmapFrames(out, Bitmap("z.bmp", fixture), nullptr);
    EXPECT_EQ(ReadFileBytes(out), ExpectedRecord(fixture));
}

TEST_F(Converter, GapBeforeThePixelsIsSkipped) {
    Bitmap24Fixture fixture;
    // Moves the pixels from offset 54 to 124, so a converter that reads right behind the headers
    // would copy gap bytes as pixels.
    fixture.gapBeforePixels = 70;
    AppendBitmapFrames(out, Bitmap("g.bmp", fixture), nullptr);
    EXPECT_EQ(ReadFileBytes(out), ExpectedRecord(fixture));
}

TEST_F(Converter, NullPathAmongThePathsEndsTheList) {
    const std::string a = Bitmap("a.bmp", {}), b = Bitmap("b.bmp", {});
    // A null held in a variable of type const char* reaches the function as a path, not as the
    // literal nullptr that closes the call. Both have to end the list.
    const char* none = nullptr;
    const auto results = AppendBitmapFrames(out, a.c_str(), none, b.c_str(), nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].path, a);
    EXPECT_EQ(ReadFileBytes(out).size(), 40u);
    // With the null in front, the list is empty although a good path follows it: no result comes
    // back and the strip keeps its 40 bytes.
    EXPECT_TRUE(AppendBitmapFrames(out, none, a, nullptr).empty());
    EXPECT_EQ(ReadFileBytes(out).size(), 40u);
}

TEST_F(Converter, EmptyListOpensNoFile) {
    // With nothing to add, the output must not even be created. The make counts an empty list as a
    // success, since nothing in it was refused.
    EXPECT_TRUE(AppendBitmapFrames(out, nullptr).empty());
    EXPECT_FALSE(FileExists(out));
    EXPECT_TRUE(MakeKinestrip(out, {}).Succeeded());
    EXPECT_FALSE(FileExists(out));
}

// One kind of refusal: how to build the file, the status expected for it, and whether a strip that
// does not exist yet refuses it too.
struct BadInput {
    const char* name;
    // Left null when there is to be no file at all; the test then gives the converter a path that
    // leads nowhere.
    std::function<Bytes()> bytes;
    FrameStatus status;
    bool refusedInAFreshStrip = true;  // false for refusals that need the strip's frames
    // Found by GoogleTest when it prints a parameter, so a failure shows the kind's name instead
    // of the raw bytes of the object.
    friend void PrintTo(const BadInput& bad, std::ostream* out) { *out << bad.name; }
};

class Refused : public Converter, public ::testing::WithParamInterface<BadInput> {};

// Tries the bad file twice, against a strip with one good frame and against an output that does
// not exist. The first must keep its bytes and the second must not appear.
TEST_P(Refused, AddsNoByteToTheOutput) {
    const BadInput& bad = GetParam();
    const std::string path = dir / "bad.bmp";
    if (bad.bytes) WriteFileBytes(path, bad.bytes());
    // An existing strip, to show it is left exactly as it was.
    AppendBitmapFrames(out, Bitmap("good.bmp", {}), nullptr);
    const Bytes before = ReadFileBytes(out);

    const auto results = AppendBitmapFrames(out, path, nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, bad.status) << results[0].reason;
    EXPECT_FALSE(results[0].reason.empty());
    EXPECT_EQ(ReadFileBytes(out), before);

    // A picture of another size is a good first frame of a new strip, so for those kinds a fresh
    // strip would accept it and there is nothing more to check.
    if (!bad.refusedInAFreshStrip) return;
    const std::string fresh = dir / "fresh.ks";
    EXPECT_FALSE(AppendBitmapFrames(fresh, path, nullptr)[0].Written());
    EXPECT_FALSE(FileExists(fresh)) << "a refused bitmap created the output";
}

// Takes the file by value and returns the changed copy, so calls can be nested. The value is
// stored lowest byte first: 10000 is 0x2710 and becomes 10 27 00 00.
Bytes WithField(Bytes file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
    return file;
}

// In the giant case, offsets 18, 22 and 34 are the bitmap's width, height and stated block size.
// 10000 pixels of 3 bytes by 10000 rows need 300,000,000 bytes, and the stated size of 0 leaves
// that to be computed.
INSTANTIATE_TEST_SUITE_P(Kinds, Refused,
                         ::testing::Values(BadInput{"Missing", nullptr, FrameStatus::CannotOpen},
                                           BadInput{"NoSignature",
                                                    [] {
                                                        // Only the two letters of the signature change; the
                                                        // headers and pixels behind them stay those of a
                                                        // good bitmap.
                                                        Bytes f = BuildBitmap24({});
                                                        f[0] = 'R';
                                                        f[1] = 'I';
                                                        return f;
                                                    },
                                                    FrameStatus::NotABitmap},
                                           BadInput{"HeadersCutShort",
                                                    [] {
                                                        Bitmap24Fixture s;
                                                        // 30 bytes hold the 14-byte file header but only 16
                                                        // of the 40 bytes of the info header.
                                                        s.truncateTo = 30;
                                                        return BuildBitmap24(s);
                                                    },
                                                    FrameStatus::CutShort},
                                           BadInput{"PixelsCutShort",
                                                    [] {
                                                        Bitmap24Fixture s;
                                                        // Both headers are whole, but only 12 of the 16
                                                        // pixel bytes are there, so the second row ends half
                                                        // way.
                                                        s.truncateTo = 54 + 12;
                                                        return BuildBitmap24(s);
                                                    },
                                                    FrameStatus::CutShort},
                                           BadInput{"StatedBlockTooSmall",
                                                    [] {
                                                        Bitmap24Fixture s;
                                                        // Two rows of 8 bytes need 16. The file does hold
                                                        // them all, so the fault lies in what it states and
                                                        // the status is Damaged, not CutShort.
                                                        s.sizeImage = 8;
                                                        return BuildBitmap24(s);
                                                    },
                                                    FrameStatus::Damaged},
                                           BadInput{"GiantDimensions",
                                                    [] {
                                                        // 300 MB of pixels announced by a 70-byte file
                                                        return WithField(
                                                            WithField(WithField(BuildBitmap24({}), 18, 10000), 22,
                                                                      10000),
                                                            34, 0);
                                                    },
                                                    FrameStatus::CutShort},
                                           BadInput{"OtherSize",
                                                    [] {
                                                        Bitmap24Fixture s;
                                                        s.width = 3;
                                                        return BuildBitmap24(s);
                                                    },
                                                    FrameStatus::SizeMismatch, false},
                                           BadInput{"UpsideDownOfTheStrip",
                                                    [] {
                                                        Bitmap24Fixture s;
                                                        // The number of rows and of bytes is the same as in
                                                        // the strip; only the sign of the height differs,
                                                        // and that alone must count as another size.
                                                        s.height = -2;
                                                        return BuildBitmap24(s);
                                                    },
                                                    FrameStatus::SizeMismatch, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Converter, SizeMismatchNamesBothSizes) {
    Bitmap24Fixture small;
    Bitmap24Fixture wide;
    wide.width = 5;
    wide.height = 3;
    // The first picture creates the strip and sets its size, so the second one is measured against
    // a frame written by the same call.
    const auto results = AppendBitmapFrames(out, Bitmap("a.bmp", small), Bitmap("b.bmp", wide), nullptr);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Written());
    EXPECT_EQ(results[1].status, FrameStatus::SizeMismatch);
    // The reason has to give the size of the refused picture as well as that of the strip's
    // frames, so both are looked for.
    EXPECT_NE(results[1].reason.find("5 × 3"), std::string::npos) << results[1].reason;
    EXPECT_NE(results[1].reason.find("2 × 2"), std::string::npos) << results[1].reason;
    EXPECT_EQ(ReadFileBytes(out).size(), 40u);
}

// Sizes that differ only in which row comes first are told apart in words.
TEST_F(Converter, SizeMismatchOfTheOtherWayUpSaysSo) {
    Bitmap24Fixture upsideDown;
    upsideDown.height = -2;
    const auto results = AppendBitmapFrames(out, Bitmap("a.bmp", {}), Bitmap("b.bmp", upsideDown), nullptr);
    ASSERT_EQ(results.size(), 2u);
    // Without the words about the top row, the message would say that 2 × 2 differs from 2 × 2.
    EXPECT_EQ(results[1].reason, "size 2 × 2 (top row first) differs from the strip's frames, 2 × 2");
}

TEST_F(Converter, StripWhoseFramesHoldOtherBlocksIsLeftUntouched) {
    // A 2 x 2 record of the original converter from a bitmap whose stated
    // block size was 0: the same size, but a block of 0 bytes, which readers
    // would take for every frame's.
    FrameHeader header = MakeFrameHeader(2, 2);
    header.imageSize = 0;
    const auto encoded = EncodeFrameHeader(header);
    // The whole strip is this 24-byte header: with a stated block of 0 bytes, the record ends
    // where its header does.
    const Bytes strip(encoded.begin(), encoded.end());
    WriteFileBytes(out, strip);
    const auto results = AppendBitmapFrames(out, Bitmap("a.bmp", {}), nullptr);
    EXPECT_EQ(results[0].status, FrameStatus::SizeMismatch);
    EXPECT_EQ(results[0].reason, "the strip's frames of 2 × 2 hold 0 bytes each, a 24-bit frame holds 16");
    // The make uses the bitmap that the call above has just written, and reports the clash as a
    // refusal of that bitmap.
    EXPECT_EQ(MakeKinestrip(out, std::vector<std::string>{dir / "a.bmp"}).refused.size(), 1u);
    EXPECT_EQ(ReadFileBytes(out), strip);
}

TEST_F(Converter, OutputThatIsNotAKinestripIsLeftUntouched) {
    // At 36 bytes this is longer than a 24-byte frame header, so it cannot be turned away merely
    // for being too short to hold one.
    const Bytes wave = {'R', 'I', 'F', 'F', 36, 0, 0,    0,    'W', 'A', 'V',  'E',  'f', 'm', 't', ' ', 16, 0,
                        0,   0,   1,   0,   1,  0, 0x44, 0xAC, 0,   0,   0x88, 0x58, 1,   0,   2,   0,   16, 0};
    const Bytes cutStrip = [] {
        // A header for a 2 x 2 frame followed by 10 of its 16 pixel bytes, as an interrupted write
        // would leave it.
        Bytes b(24 + 10, 0);
        b[0] = 2;
        b[4] = 2;
        b[20] = 16;  // announces 16 bytes, holds 10
        return b;
    }();
    for (const Bytes& content : {wave, cutStrip}) {
        WriteFileBytes(out, content);
        const auto results = AppendBitmapFrames(out, Bitmap("a.bmp", {}), nullptr);
        EXPECT_EQ(results[0].status, FrameStatus::NotAKinestrip) << results[0].reason;
        EXPECT_NE(results[0].reason.find("not a kinestrip file"), std::string::npos);
        EXPECT_EQ(ReadFileBytes(out), content);
        // For a make the fault belongs to the output as a whole, so it is found in outputStatus
        // and not among the refused pictures.
        EXPECT_EQ(MakeKinestrip(out, std::vector<std::string>{dir / "a.bmp"}).outputStatus, FrameStatus::NotAKinestrip);
        EXPECT_EQ(ReadFileBytes(out), content);
    }
}

TEST_F(Converter, MakeWritesNothingWhenAnyBitmapIsRefused) {
    AppendBitmapFrames(out, Bitmap("first.bmp", {}), nullptr);
    const Bytes before = ReadFileBytes(out);
    Bitmap24Fixture cut;
    // 60 bytes are the 54 of the headers and 6 of the 16 pixel bytes.
    cut.truncateTo = 60;
    const std::vector<std::string> list = {Bitmap("a.bmp", {}), Bitmap("cut.bmp", cut), Bitmap("b.bmp", {}),
                                           dir / "missing.bmp"};
    const StripReport report = MakeKinestrip(out, list);
    EXPECT_FALSE(report.Succeeded());
    // Both bad files are reported in list order, so the make goes on checking after the first
    // refusal. The two good ones are not written either, since a make takes all or nothing.
    ASSERT_EQ(report.refused.size(), 2u);
    EXPECT_EQ(report.refused[0].path, list[1]);
    EXPECT_EQ(report.refused[0].status, FrameStatus::CutShort);
    EXPECT_EQ(report.refused[1].path, list[3]);
    EXPECT_EQ(report.refused[1].status, FrameStatus::CannotOpen);
    EXPECT_EQ(ReadFileBytes(out), before);
}

// The default fixture's picture as a PNG: rows top first, red, green, blue.
Bytes DefaultPictureAsPng() {
    const Bitmap24Fixture fixture;
    PngRecipe recipe;
    recipe.width = std::uint32_t(fixture.width);
    recipe.height = std::uint32_t(fixture.height);
    for (int y = 0; y < fixture.height; ++y)
        for (int x = 0; x < fixture.width; ++x) {
            // A PNG starts with the top row and the fixture counts from the bottom, so with a
            // height of 2 the PNG's row 0 is the fixture's row 1.
            const auto bgr = fixture.pixel(x, fixture.height - 1 - y);
            // The fixture gives blue, green, red and the PNG samples go red first, so the triple
            // is turned round.
            recipe.samples.insert(recipe.samples.end(), {bgr[2], bgr[1], bgr[0]});
        }
    return BuildPng(recipe);
}

TEST_F(Converter, PngFramesAreTheFramesOfTheSameBitmapAndMixWithThem) {
    Bitmap24Fixture noFill;  // a PNG's frame has its fill bytes at 0
    noFill.fillByte = 0;
    WriteFileBytes(dir / "a.png", DefaultPictureAsPng());
    // The PNG stands on both sides of the bitmap, so a decoded frame both precedes and follows a
    // streamed one.
    const std::vector<std::string> list = {dir / "a.png", Bitmap("a.bmp", noFill), dir / "a.png"};
    const StripReport report = MakeKinestrip(out, list);
    ASSERT_TRUE(report.Succeeded()) << (report.refused.empty() ? report.outputReason : report.refused[0].reason);
    // One expected record serves for all three frames: the PNG and the bitmap show the same
    // picture, and both have fill bytes of 0.
    const Bytes record = ExpectedRecord(noFill);
    Bytes three;
    for (int i = 0; i < 3; ++i) three.insert(three.end(), record.begin(), record.end());
    EXPECT_EQ(ReadFileBytes(out), three);
    // One frame at a time, too.
    const std::vector<FrameResult> results = AppendBitmapFrames(out, list[0], nullptr);
    ASSERT_TRUE(results[0].Written()) << results[0].reason;
    EXPECT_EQ(ReadFileBytes(out).size(), 4 * record.size());
}

TEST_F(Converter, ADamagedPngIsRefusedByNameAndNothingIsWritten) {
    Bytes damaged = DefaultPictureAsPng();
    damaged.resize(damaged.size() - 16);  // into the pixel stream
    WriteFileBytes(dir / "damaged.png", damaged);
    const std::vector<std::string> list = {Bitmap("a.bmp", {}), dir / "damaged.png"};
    const StripReport report = MakeKinestrip(out, list);
    // The good bitmap in front of the damaged file must not be written alone, so the output may
    // not exist afterwards.
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].path, list[1]);
    EXPECT_EQ(report.refused[0].status, FrameStatus::CutShort) << report.refused[0].reason;
    EXPECT_FALSE(FileExists(out));
}

// An 8 x 4 PNG whose every sample tells its frame, and the record it makes.
struct NumberedPng {
    Bytes file;
    Bytes record;
};
// Builds the picture and its record side by side without the converter. The red value is the
// frame's number and green and blue are the column and row, so both a swapped frame and a
// misplaced pixel show.
NumberedPng NumberedPngFrame(std::uint8_t number) {
    PngRecipe recipe;
    recipe.width = 8;
    recipe.height = 4;
    NumberedPng png;
    // 8 pixels take 24 bytes, a multiple of 4, so the rows need no fill bytes and the record is 24
    // + 4 * 24 = 120 bytes.
    const auto header = EncodeFrameHeader(MakeFrameHeader(8, 4));
    png.record.assign(header.begin(), header.end());
    for (std::uint32_t y = 0; y < recipe.height; ++y)
        for (std::uint32_t x = 0; x < recipe.width; ++x)
            recipe.samples.insert(recipe.samples.end(), {number, std::uint16_t(x), std::uint16_t(y)});
    // The record holds the rows bottom first, red, green, blue as in the file.
    for (std::uint32_t y = recipe.height; y-- > 0;)
        for (std::uint32_t x = 0; x < recipe.width; ++x)
            png.record.insert(png.record.end(), {number, std::uint8_t(x), std::uint8_t(y)});
    png.file = BuildPng(recipe);
    return png;
}

TEST_F(Converter, FramesDecodedAheadOnSeveralThreadsReachTheStripInListOrder) {
    // Enough PNG frames that several are decoded at once, plain bitmaps of
    // the same size (streamed, not decoded) among them.
    Bitmap24Fixture plain;
    plain.width = 8;
    plain.height = 4;
    plain.fillByte = 0;
    std::vector<std::string> list;
    Bytes expected;
    for (int i = 0; i < 200; ++i) {
        // True for 7, 32, 57 and so on up to 182: eight plain bitmaps spread among 192 PNG files.
        if (i % 25 == 7) {
            list.push_back(Bitmap("plain" + std::to_string(i) + ".bmp", plain));
            const Bytes record = ExpectedRecord(plain);
            expected.insert(expected.end(), record.begin(), record.end());
            continue;
        }
        // The numbers stay below 200 and so fit a byte, which gives every PNG frame in the list a
        // number of its own.
        const NumberedPng png = NumberedPngFrame(std::uint8_t(i));
        list.push_back(dir / ("frame" + std::to_string(i) + ".png"));
        WriteFileBytes(list.back(), png.file);
        expected.insert(expected.end(), png.record.begin(), png.record.end());
    }
    const StripReport report = MakeKinestrip(out, list);
    ASSERT_TRUE(report.Succeeded()) << (report.refused.empty() ? report.outputReason : report.refused[0].reason);
    EXPECT_EQ(report.framesWritten, list.size());
    // A frame that finished decoding early and was written at once would change the order here,
    // even though the count above would still be right.
    EXPECT_EQ(ReadFileBytes(out), expected);
}

// The same file with the deflate stream of its image data broken right after
// the zlib header (a block of the type that does not exist), its checksum mended.
Bytes WithBadImageData(const Bytes& png) {
    // All the image data is put into one chunk first, so the length read below covers the whole
    // stream and one checksum is enough.
    Bytes file = WithOneImageDataChunk(png);
    const std::string type = "IDAT";
    const auto found = std::search(file.begin(), file.end(), type.begin(), type.end());
    // This is where the chunk's type begins. The four bytes in front of it hold the length,
    // highest byte first, and the data starts four bytes after it.
    const std::size_t at = std::size_t(found - file.begin());
    const std::uint32_t length = std::uint32_t(file[at - 4]) << 24 | std::uint32_t(file[at - 3]) << 16 |
                                 std::uint32_t(file[at - 2]) << 8 | file[at - 1];
    // Skips the type and the two bytes of the zlib header. The low three bits of 0xFF start the
    // deflate block: a last block of type 3, which is reserved.
    file[at + 4 + 2] = 0xFF;
    // A PNG checksum covers the type and the data but not the length, hence 4 + length bytes. With
    // it mended, the damage only shows when the rows are decompressed.
    PutBigEndian32(file, at + 4 + length, ChunkCrc(&file[at], 4 + length));
    return file;
}

// A PNG file is decoded once, as its frame is written: one whose header is
// good and whose rows are not refuses the make when the writing reaches it,
// with what its check alone says, and the strip goes back to what it held.
TEST_F(Converter, APngDamagedInItsRowsRefusesTheMakeAsItsCheckWouldAndNothingIsAppended) {
    Bytes cut = NumberedPngFrame(150).file;
    // The end chunk takes 12 bytes and the checksum of the image data 4, which makes the 16
    // removed here.
    cut.resize(cut.size() - 16);  // into the image data's checksum, without the end chunk
    const struct {
        const char* what;
        Bytes file;
    } damages[] = {{"a bad zlib stream", WithBadImageData(NumberedPngFrame(150).file)}, {"cut in its image data", cut}};
    for (const auto& damage : damages) {
        // Each damage starts from no output; otherwise the strip of the round before would already
        // hold a frame.
        std::filesystem::remove(out);
        std::vector<std::string> list;
        for (int i = 0; i < 200; ++i) {
            list.push_back(dir / ("frame" + std::to_string(i) + ".png"));
            WriteFileBytes(list.back(), i == 150 ? damage.file : NumberedPngFrame(std::uint8_t(i)).file);
        }
        const std::string alone = dir / "alone.ks";
        // Appending the bad file alone, to an output of its own, gives the status and reason that
        // the make has to repeat.
        const std::vector<FrameResult> checked = AppendBitmapFrames(alone, list[150], nullptr);
        ASSERT_FALSE(checked[0].Written()) << damage.what;
        // Puts one good frame into the strip, so going back means cutting it to a former length
        // and not just removing a new file.
        ASSERT_TRUE(MakeKinestrip(out, std::span(list).first(1)).Succeeded()) << damage.what;
        const Bytes before = ReadFileBytes(out);
        const StripReport report = MakeKinestrip(out, list);
        ASSERT_EQ(report.refused.size(), 1u) << damage.what;
        EXPECT_EQ(report.refused[0].path, list[150]) << damage.what;
        // The same status and reason must come out whether the rows were decoded by the writing or
        // by a check of the file alone.
        EXPECT_EQ(report.refused[0].status, checked[0].status) << damage.what;
        EXPECT_EQ(report.refused[0].reason, checked[0].reason) << damage.what;
        // Up to 150 good frames stand before the bad one in the list. Those already written are
        // taken back, so the count is 0.
        EXPECT_EQ(report.framesWritten, 0u) << damage.what;
        EXPECT_EQ(ReadFileBytes(out), before) << damage.what;
    }
}

TEST_F(Converter, APngDamagedAfterTheChecksIsRefusedWhenReadAgainAndTheStripGoesBack) {
    std::vector<std::string> list;
    for (int i = 0; i < 200; ++i) {
        list.push_back(dir / ("frame" + std::to_string(i) + ".png"));
        WriteFileBytes(list.back(), NumberedPngFrame(std::uint8_t(i)).file);
    }
    // The strip holds one frame before the make starts, so there are former contents to go back
    // to.
    ASSERT_TRUE(MakeKinestrip(out, std::span(list).first(1)).Succeeded());
    const Bytes before = ReadFileBytes(out);
    // Once the first frame is written, one far down the list is cut short:
    // no decoding ahead has reached it yet.
    const std::string& late = list[180];
    // Takes off the end chunk and the image data's checksum but leaves the header good.
    Bytes cut = NumberedPngFrame(180).file;
    cut.resize(cut.size() - 16);
    const StripReport report =
        MakeKinestrip(out, list, [&](MakeStage stage, std::size_t done, std::size_t, std::uint64_t) {
            // The file is changed from inside the progress call for the first written frame. All
            // checks are over by then, so only the writing can find the damage.
            if (stage == MakeStage::Writing && done == 1) WriteFileBytes(late, cut);
            return true;
        });
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].path, late);
    EXPECT_EQ(report.refused[0].status, FrameStatus::CutShort) << report.refused[0].reason;
    EXPECT_EQ(report.framesWritten, 0u);
    EXPECT_EQ(ReadFileBytes(out), before);
}

TEST_F(Converter, MakeChecksSizesAgainstTheFirstBitmapOfANewStrip) {
    Bitmap24Fixture other;
    other.height = 3;
    // The output does not exist, so no strip sets a size. The first bitmap does, with 2 rows, and
    // the second with its 3 rows does not fit.
    const std::vector<std::string> list = {Bitmap("a.bmp", {}), Bitmap("b.bmp", other)};
    const StripReport report = MakeKinestrip(out, list);
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].status, FrameStatus::SizeMismatch);
    EXPECT_FALSE(FileExists(out));
}

// Checked side by side, the bitmaps finish in any order: the size is still
// the first one's in the list, and the others are refused in list order.
TEST_F(Converter, TheFirstBitmapInTheListSetsTheSizeWhicheverIsCheckedFirst) {
    Bitmap24Fixture other;
    other.height = 3;
    const std::string usual = Bitmap("usual.bmp", {}), taller = Bitmap("taller.bmp", other);
    for (const bool tallerFirst : {false, true}) {
        std::vector<std::string> list;
        std::vector<std::size_t> misfits;
        for (std::size_t i = 0; i < 200; ++i) {
            // True for 3, 10, 17 and so on up to 199, which makes 29 of the 200 entries.
            const bool odd = i % 7 == 3;  // of the other size than most
            const bool tall = tallerFirst ? i == 0 || odd : odd;
            list.push_back(tall ? taller : usual);
            // Entry 0 sets the size and everything of the other kind is a misfit: the 29 tall ones
            // when a usual bitmap leads, the 170 usual ones when a tall one does.
            if (i > 0 && tall != tallerFirst) misfits.push_back(i);
        }
        const StripReport report = MakeKinestrip(out, list);
        ASSERT_EQ(report.refused.size(), misfits.size()) << tallerFirst;
        for (std::size_t k = 0; k < misfits.size(); ++k) {
            // Only two files are listed over and over, so the path tells which kind was refused;
            // the number of refusals is what tells whether each misfit was counted once.
            EXPECT_EQ(report.refused[k].path, list[misfits[k]]) << k;
            EXPECT_EQ(report.refused[k].status, FrameStatus::SizeMismatch) << k;
        }
        EXPECT_FALSE(FileExists(out));
    }
}

TEST_F(Converter, MakeAppendsEveryFrameInListOrder) {
    Bitmap24Fixture a, b;
    // Gives this picture other pixels than the default one, so exchanging the two frames would
    // change the strip.
    b.pixel = [](int x, int row) { return std::array<std::uint8_t, 3>{1, std::uint8_t(x), std::uint8_t(row)}; };
    // The strip that gets extended is written directly from an expected record, so this test does
    // not depend on an earlier make.
    WriteFileBytes(out, ExpectedRecord(a));
    std::size_t checks = 0, writes = 0;
    const StripReport report =
        MakeKinestrip(out, std::vector<std::string>{Bitmap("b.bmp", b), Bitmap("a.bmp", a)},
                      [&](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t bytes) {
                          // The progress call serves both stages. Each counts from 1 to the total
                          // by itself, so a counter is kept for each.
                          const bool checking = stage == MakeStage::Checking;
                          EXPECT_EQ(total, 2u);
                          EXPECT_EQ(done, checking ? ++checks : ++writes);
                          // No bytes are reported while checking. While writing, the figure counts
                          // what this make has added, 40 and then 80, without the 40 bytes the
                          // strip held before.
                          EXPECT_EQ(bytes, checking ? 0u : done * 40u);
                          EXPECT_TRUE(checking || checks == 2u)
                              << "a frame was written before every picture was checked";
                          return true;
                      });
    EXPECT_EQ(writes, 2u);
    EXPECT_TRUE(report.Succeeded());
    EXPECT_EQ(report.framesWritten, 2u);
    // The length the output had when the make began: one record.
    EXPECT_EQ(report.lengthBefore, 40u);
    Bytes expected = ExpectedRecord(a);
    for (const Bytes& record : {ExpectedRecord(b), ExpectedRecord(a)})
        expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(ReadFileBytes(out), expected);
}

TEST_F(Converter, MakeOfFramesLargerThanOneChunkWritesEveryByteInOrder) {
    // 301 rows of 1804 bytes hold more than one chunk of the stream, so every
    // record crosses chunk boundaries; the 8-bit bitmap goes through a decoder.
    constexpr int kWidth = 601, kHeight = 301;
    std::vector<std::string> list;
    Bytes expected;
    for (int n = 0; n < 3; ++n) {
        Bitmap24Fixture fixture;
        fixture.width = kWidth;
        fixture.height = kHeight;
        // The frame's number goes into two of the three colours, so mixing up bytes of different
        // frames shows as well as losing some.
        fixture.pixel = [n](int x, int row) {
            return std::array<std::uint8_t, 3>{std::uint8_t(x * 7 + n), std::uint8_t(row * 3 + x),
                                               std::uint8_t(row + n)};
        };
        list.push_back(Bitmap("frame" + std::to_string(n) + ".bmp", fixture));
        const Bytes record = ExpectedRecord(fixture);
        expected.insert(expected.end(), record.begin(), record.end());
    }
    bmp::test::BitmapRecipe indexed;
    indexed.width = kWidth;
    indexed.height = kHeight;
    indexed.bitCount = 8;
    for (int i = 0; i < 256; ++i)
        indexed.palette.push_back(bmp::Rgb{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)});
    // A row of one byte a pixel is padded like any other: 601 becomes 604.
    const std::size_t indexedRowBytes = (kWidth + 3) / 4 * 4;
    for (int row = 0; row < kHeight; ++row)
        for (std::size_t x = 0; x < indexedRowBytes; ++x) indexed.pixels.push_back(std::uint8_t(x + row));
    // Makes the decoded bitmap the second in the list, between streamed ones, so the writer has to
    // change from one kind to the other and back.
    list.insert(list.begin() + 1, dir / "indexed.bmp");
    WriteFileBytes(list[1], bmp::test::BuildBitmap(indexed));
    const auto header = EncodeFrameHeader(MakeFrameHeader(kWidth, kHeight));
    Bytes indexedRecord(header.begin(), header.end());
    for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
            // The same index as in the pixel bytes above, wrapped at 256 by the cast: column 300
            // of row 10 is 310 - 256 = 54.
            const bmp::Rgb colour = indexed.palette[std::uint8_t(x + row)];
            indexedRecord.insert(indexedRecord.end(), {colour.red, colour.green, colour.blue});
        }
        // Adds the one fill byte a decoded row needs, 1804 - 1803, with the value 0.
        indexedRecord.resize(indexedRecord.size() + RowBytes24(kWidth) - 3 * kWidth, 0);
    }
    const std::size_t recordBytes = indexedRecord.size();
    // All the records have the same length, so the place after the first one is simply one
    // record's length into the expected bytes.
    expected.insert(expected.begin() + std::ptrdiff_t(recordBytes), indexedRecord.begin(), indexedRecord.end());

    const StripReport report = MakeKinestrip(out, list);
    EXPECT_TRUE(report.Succeeded()) << report.outputReason;
    EXPECT_EQ(report.framesWritten, 4u);
    // Compared inside EXPECT_TRUE, so a difference prints the sentence and no part of the roughly
    // two megabytes.
    EXPECT_TRUE(ReadFileBytes(out) == expected) << "the strip differs from its bitmaps' records";
}

TEST_F(Converter, MakeRefusesABitmapThatChangedAfterItWasCheckedAndWritesNothing) {
    AppendBitmapFrames(out, Bitmap("first.bmp", {}), nullptr);
    const Bytes before = ReadFileBytes(out);
    std::vector<std::string> list;
    // Forty files of their own, not one path listed forty times: cutting the last one must leave
    // the others whole.
    for (int n = 0; n < 40; ++n) list.push_back(Bitmap(std::to_string(n) + ".bmp", {}));
    // Once the first frame is written, the last bitmap loses its pixels: the
    // make is far from reading it, but long past checking it.
    const StripReport report =
        MakeKinestrip(out, list, [&](MakeStage stage, std::size_t done, std::size_t, std::uint64_t) {
            // Keeps the headers and 6 pixel bytes. The bitmap still looks right from its headers,
            // and only reading its pixels shows that they are gone.
            if (stage == MakeStage::Writing && done == 1) std::filesystem::resize_file(list.back(), 60);
            return true;
        });
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].path, list.back());
    EXPECT_EQ(report.refused[0].status, FrameStatus::CutShort);
    // The first frame had been written when the file was cut, so it has to be taken back along
    // with whatever followed it.
    EXPECT_EQ(report.framesWritten, 0u);
    EXPECT_EQ(ReadFileBytes(out), before);
}

// Past the open files a make may keep, a bitmap is opened once more for its
// writing and taken as checked only while it is the same file: one cut short
// or rewritten after the checks is checked again.
TEST_F(Converter, ABitmapChangedAfterItsCheckPastTheOpenFileLimitIsCheckedAgain) {
    // Other pixels, further into the file: read where the old ones were,
    // they would come out wrong.
    Bitmap24Fixture moved;
    moved.pixel = [](int x, int row) {
        // Red becomes 200 or 201 by row, and green the column.
        return std::array<std::uint8_t, 3>{1, std::uint8_t(x), std::uint8_t(200 + row)};
    };
    // The pixels now start at 62 and not at 54, so an offset remembered from the check would be
    // wrong by 8 bytes.
    moved.gapBeforePixels = 8;
    const Bytes rewritten = BuildBitmap24(moved);
    struct Change {
        const char* what;
        std::function<void(const std::string&)> change;
        // Whether the make is expected to succeed: a bitmap cut short is refused, a good one of
        // the same size is taken with its new pixels.
        bool written;
    };
    const Change changes[] = {
        {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 60); }, false},
        {"rewritten", [&](const std::string& path) { WriteFileBytes(path, rewritten); }, true},
    };
    for (const Change& c : changes) {
        std::filesystem::remove(out);
        std::vector<std::string> list;
        for (int n = 0; n < 100; ++n) list.push_back(Bitmap(std::to_string(n) + ".bmp", {}));
        InChildProcess([&] {
            // Both the soft and the hard limit drop to 48 open files, fewer than the 100 bitmaps.
            // Without privileges a process cannot raise its hard limit again, so this is done in
            // the child.
            const rlimit few{48, 48};
            if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return false;
            const StripReport report =
                MakeKinestrip(out, list, [&](MakeStage stage, std::size_t done, std::size_t, std::uint64_t) {
                    // Changes the last bitmap after the first frame is written, when the checks
                    // are long over. The child and the parent share the files on disk, so the
                    // parent sees the change too.
                    if (stage == MakeStage::Writing && done == 1) c.change(list.back());
                    return true;
                });
            // The child only answers true or false, so every condition has to be part of the value
            // it returns.
            if (!c.written)
                return report.refused.size() == 1 && report.refused[0].path == list.back() &&
                       report.refused[0].status == FrameStatus::CutShort && report.framesWritten == 0;
            return report.Succeeded() && report.framesWritten == 100;
        });
        if (!c.written) {
            // The output was new in this make, so after the refusal it must be gone and not merely
            // empty.
            EXPECT_FALSE(FileExists(out)) << c.what;
            continue;
        }
        const Bytes strip = ReadFileBytes(out);
        ASSERT_EQ(strip.size(), 100 * 40u) << c.what;
        const std::string alone = dir / "alone.ks";
        ASSERT_TRUE(MakeKinestrip(alone, std::vector<std::string>{list.back()}).Succeeded());
        // A strip made now from the changed file alone gives the right record, and the last 40
        // bytes of the long strip have to equal it.
        EXPECT_EQ(Bytes(strip.end() - 40, strip.end()), ReadFileBytes(alone)) << c.what << ": not its new pixels";
        // A make appends to what it finds, so a file left here would hold two records if another
        // round used it.
        std::filesystem::remove(alone);
    }
}

// Runs body in a child process whose files may not grow past limit bytes,
// so a write fails part way as it would on a full disk.
template <typename Body>
void WithFileSizeLimit(rlim_t limit, Body body) {
    // Body returns whether everything went as it should, and that answer is the child's result.
    InChildProcess([&] {
        // A named object, so that the limit holds until body has returned; an unnamed temporary
        // would be gone before body ran.
        const FileSizeLimit bound(limit);
        return body();
    });
}

TEST_F(Converter, FailedWriteCutsTheOutputBackToItsFormerLength) {
    const std::string bitmap = BigBitmap();
    AppendBitmapFrames(out, bitmap, nullptr);
    const Bytes before = ReadFileBytes(out);

    // The strip is 12312 bytes long, so 5000 bytes of the second record can still be written
    // before the write fails. Those have to be cut off again.
    WithFileSizeLimit(before.size() + 5000, [&] {
        const auto results = AppendBitmapFrames(out, bitmap, nullptr);
        return results.size() == 1 && results[0].status == FrameStatus::CannotWrite;
    });
    EXPECT_EQ(ReadFileBytes(out), before);

    // Make: the first frame fits, the second does not; both go.
    WithFileSizeLimit(before.size() + 20000, [&] {
        // The first record needs 12312 of the 20000 bytes and leaves 7688 for the second, so a
        // whole record and a part of one have to go.
        const StripReport report = MakeKinestrip(out, std::vector<std::string>{bitmap, bitmap});
        return report.outputStatus == FrameStatus::CannotWrite && report.framesWritten == 0 &&
               report.outputReason == "file too large";
    });
    EXPECT_EQ(ReadFileBytes(out), before);
}

// A make of many small records on one processor gathers them into fewer
// writes: whether a write fails part way or at the end, or a bitmap is
// refused while records wait to be written, the strip goes back to what it
// held.
TEST_F(Converter, AMakeOfManySmallRecordsGoesBackWholeWhereverItFails) {
    const std::string bitmap = BigBitmap();
    AppendBitmapFrames(out, bitmap, nullptr);
    const Bytes before = ReadFileBytes(out);
    // 100 records of 12312 bytes, more than a make writes one by one.
    std::vector<std::string> list(99, bitmap);
    // The last entry is a file of its own, so it can be cut short without harming the 99 entries
    // that share the other one.
    list.push_back(BigBitmap("last.bmp"));
    // 1,231,200 bytes in all, the measure for a limit that only the end of the last record runs
    // into.
    const std::uint64_t adding = 100 * std::uint64_t{12312};
    const struct {
        const char* what;
        // 30000 leaves room for two records, 24624 bytes, and part of a third; 100 bytes less than
        // everything stops the make inside its last record.
        std::uint64_t limit;  // past the strip's length before; 0: none
        bool cutLast;         // the last bitmap loses its pixels once the first record is written
    } cases[] = {
        {"the first write fails", 30000, false},
        {"the last write fails", adding - 100, false},
        {"the last bitmap is cut short", 0, true},
    };
    for (const auto& c : cases) {
        // Writes the last bitmap whole again, so these cases do not depend on whether one before
        // them cut it.
        if (!c.cutLast) WriteFileBytes(list.back(), ReadFileBytes(bitmap));
        // A case without a limit still runs in a child, with the file size unlimited, so that all
        // three go the same way.
        WithFileSizeLimit(c.limit ? before.size() + c.limit : RLIM_INFINITY, [&] {
            const StripReport report =
                MakeKinestrip(out, list, [&](MakeStage stage, std::size_t done, std::size_t, std::uint64_t) {
                    // Although this runs in the child, the file on disk is cut for everyone.
                    if (c.cutLast && stage == MakeStage::Writing && done == 1)
                        std::filesystem::resize_file(list.back(), 60);
                    return true;
                });
            if (report.framesWritten != 0) return false;
            // A picture at fault is reported among the refused, while a failed write is reported
            // as the status of the output. The two cases are told apart here.
            if (c.cutLast) return report.refused.size() == 1 && report.refused[0].status == FrameStatus::CutShort;
            return report.outputStatus == FrameStatus::CannotWrite && report.outputReason == "file too large";
        });
        // The same former contents serve for every case, because each one has to leave the strip
        // as it found it.
        EXPECT_EQ(ReadFileBytes(out), before) << c.what;
    }
}

TEST_F(Converter, FailedFirstWriteLeavesNoNewFileBehind) {
    const std::string bitmap = BigBitmap();
    // The limit of 1000 bytes lets the header and some pixels through, so the file exists when the
    // write fails and has to be removed again.
    WithFileSizeLimit(1000, [&] { return !AppendBitmapFrames(out, bitmap, nullptr)[0].Written(); });
    EXPECT_FALSE(FileExists(out));
}

TEST_F(Converter, UnwritableFolderIsReportedAndNothingIsCreated) {
    const ReadOnlyFolder locked(dir / "locked");
    // Permissions do not hold back every user, so the helper says whether the folder really
    // refuses writing; if not, the test has nothing to show.
    if (!locked.Ready()) GTEST_SKIP() << "no read-only folder can be had here";
    const auto results = AppendBitmapFrames(locked.Path() + "/out.ks", Bitmap("a.bmp", {}), nullptr);
    EXPECT_EQ(results[0].status, FrameStatus::CannotWrite);
    // Which of the two the system reports depends on how the folder was made read-only, so both
    // are accepted.
    EXPECT_TRUE(results[0].reason.find("permission denied") != std::string::npos ||
                results[0].reason.find("read-only file system") != std::string::npos)
        << results[0].reason;
    EXPECT_FALSE(FileExists(locked.Path() + "/out.ks"));
}

TEST_F(Converter, OutputInAMissingFolderIsReported) {
    // The converter creates the output file when needed but not the folders above it, so this path
    // must fail with the system's own reason.
    const auto results = AppendBitmapFrames(dir / "no/such/out.ks", Bitmap("a.bmp", {}), nullptr);
    EXPECT_EQ(results[0].status, FrameStatus::CannotWrite);
    EXPECT_NE(results[0].reason.find("no such file"), std::string::npos) << results[0].reason;
}

TEST_F(Converter, FifoGivenAsABitmapIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo = dir / "fifo.bmp";
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = Bitmap("a.bmp", {});
    InChildProcess([&] {
        // Appending goes on after a refusal: the FIFO gets its reason and the good bitmap behind
        // it is still written.
        const auto results = AppendBitmapFrames(out, fifo, good, nullptr);
        // The same two files in a make write nothing, since one refusal is enough to drop the
        // whole list.
        const StripReport report = MakeKinestrip(dir / "made.ks", std::vector<std::string>{good, fifo});
        return results.size() == 2 && results[0].status == FrameStatus::CannotOpen &&
               results[0].reason == "cannot open: not a regular file" && results[1].Written() &&
               report.refused.size() == 1 && report.refused[0].path == fifo;
    });
    // One record of 40 bytes, written by the child into the folder it shares with the parent.
    EXPECT_EQ(ReadFileBytes(out).size(), 40u);
    EXPECT_FALSE(FileExists(dir / "made.ks"));
}

TEST_F(Converter, OutputThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = dir / "fifo.ks";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = Bitmap("a.bmp", {});
    // The FIFO would block the opening, while /dev/null opens at once and swallows all that is
    // written. Only looking at the kind of file turns both away.
    for (const std::string& output : {fifo, std::string("/dev/null")}) {
        InChildProcess([&] {
            // Appending reports the output's fault as the result of the picture it could not
            // write; the make reports it once, for the output.
            const auto results = AppendBitmapFrames(output, good, nullptr);
            const StripReport report = MakeKinestrip(output, std::vector<std::string>{good});
            return results[0].status == FrameStatus::CannotWrite &&
                   results[0].reason.find("not a regular file") != std::string::npos &&
                   report.outputStatus == FrameStatus::CannotWrite;
        });
    }
}

TEST_F(Converter, OutputThatAnotherMakeIsWritingIsLeftAlone) {
    const std::string good = Bitmap("a.bmp", {});
    AppendBitmapFrames(out, good, nullptr);
    const Bytes before = ReadFileBytes(out);
    const int other = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // Such a lock belongs to the open file, not to the process, so a second opening in this same
    // process runs into it just as another program would.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // The call has to come back with a refusal. If it waited for the lock it would never return,
    // because this thread holds it.
    const auto results = AppendBitmapFrames(out, good, nullptr);
    EXPECT_EQ(results[0].status, FrameStatus::CannotWrite);
    EXPECT_NE(results[0].reason.find("another program is writing to it"), std::string::npos) << results[0].reason;
    const StripReport report = MakeKinestrip(out, std::vector<std::string>{good});
    EXPECT_EQ(report.outputStatus, FrameStatus::CannotWrite);
    EXPECT_EQ(ReadFileBytes(out), before);
    ::close(other);
    // Closing the descriptor gave the lock up, so the same append now goes through.
    EXPECT_TRUE(AppendBitmapFrames(out, good, nullptr)[0].Written());
}

TEST_F(Converter, TheFileCheckedIsTheFileWritten) {
    // While makes run, another program keeps exchanging the output with a
    // foreign file. Each make either refuses the foreign file or appends to
    // the strip it checked: the foreign file never gains a byte.
    const std::string good = Bitmap("a.bmp", {});
    AppendBitmapFrames(out, good, nullptr);
    const std::string other = dir / "other";
    // Only 12 bytes, so a single record appended to it could not be missed.
    const Bytes foreign = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    WriteFileBytes(other, foreign);
    std::vector<std::string> list(64, good);
    std::atomic<bool> stop{false};
    // The exchange swaps the two names in one step, so at every moment both exist and the output
    // is either the strip or the foreign file. Opening the path twice could thus reach two
    // different files.
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    });
    std::size_t written = 0;
    for (int round = 0; round < 20; ++round) {
        const StripReport report = MakeKinestrip(out, list);
        // A make that succeeds adds to the running total; one that met the foreign file must have
        // refused it for its contents and for no other reason.
        if (report.Succeeded())
            written += report.framesWritten;
        else
            EXPECT_EQ(report.outputStatus, FrameStatus::NotAKinestrip) << report.outputReason;
    }
    stop = true;
    swapper.join();
    Bytes a = ReadFileBytes(out), b = ReadFileBytes(other);
    // After the last exchange either name may hold the foreign file, so the two are first put in a
    // known order.
    if (a == foreign) std::swap(a, b);
    EXPECT_EQ(b, foreign) << "frames were appended to the foreign file";
    // One record from the beginning plus those of the makes that succeeded: nothing reported as
    // written was lost and nothing was added unreported.
    EXPECT_EQ(a.size(), 40 * (1 + written));
}

TEST_F(Converter, MakeOfMoreBitmapsThanOpenFilesAllowedStillWritesThemAll) {
    const std::string good = Bitmap("a.bmp", {});
    // One path a hundred times is enough here, because what counts is the number of entries
    // against the limit of 48 open files.
    const std::vector<std::string> list(100, good);
    InChildProcess([&] {
        const rlimit few{48, 48};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return false;
        const StripReport report = MakeKinestrip(out, list);
        return report.Succeeded() && report.framesWritten == 100;
    });
    // Checked in the parent: the strip holds all 100 records of 40 bytes.
    EXPECT_EQ(ReadFileBytes(out).size(), 100 * 40u);
}

// Marks a file append-only (chattr +a) for the test's life: it can grow,
// but not be cut back.
class AppendOnly {
public:
    // Reads the file's flags, adds the append-only one and writes them back, so the others stay
    // set. Any step may fail, for lack of privilege or on a file system without such flags, and
    // then Ready() is false.
    explicit AppendOnly(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        int flags = 0;
        m_ready = m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                  (flags |= FS_APPEND_FL, ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0);
    }
    // Takes the flag off again, because an append-only file cannot be deleted and would keep the
    // temporary folder from being cleared. The object is local to the test, so this happens before
    // the folder goes.
    ~AppendOnly() {
        int flags = 0;
        // The flags are read afresh, so only this one bit is cleared whatever else changed in the
        // meantime.
        if (m_ready && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_APPEND_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Ready() const { return m_ready; }

private:
    int m_fd;
    bool m_ready = false;
};

TEST_F(Converter, RecordThatCannotBeCutBackIsReportedAndNothingFollowsIt) {
    const std::string bitmap = BigBitmap();
    AppendBitmapFrames(out, bitmap, nullptr);
    const std::size_t before = ReadFileBytes(out).size();
    const AppendOnly locked(out);
    if (!locked.Ready()) GTEST_SKIP() << "no append-only file can be had here";

    WithFileSizeLimit(before + 5000, [&] {
        // 5000 bytes of the first record get written and cannot be cut off again. The second must
        // then not be tried, or it would start in the middle of a broken record.
        const auto results = AppendBitmapFrames(out, bitmap, bitmap, nullptr);
        return results.size() == 2 && results[0].status == FrameStatus::CannotWrite &&
               results[0].reason.find("failed too, so it ends in part of a record") != std::string::npos &&
               results[1].status == FrameStatus::CannotWrite &&
               results[1].reason.find("nothing more is appended") != std::string::npos;
    });
    // The former 12312 bytes and 5000 more: the second bitmap added nothing.
    EXPECT_EQ(ReadFileBytes(out).size(), before + 5000) << "only the part of one record";
    // The limit leaves another 5000 bytes to write into, so the make is stopped by the broken end
    // of the strip and not by the lack of room.
    WithFileSizeLimit(before + 10000, [&] {
        const StripReport report = MakeKinestrip(out, std::vector<std::string>{bitmap});
        return report.outputStatus == FrameStatus::NotAKinestrip;
    });
}

TEST_F(Converter, MakeSaysPlainlyWhenItCannotCutTheOutputBack) {
    const std::string bitmap = BigBitmap();
    AppendBitmapFrames(out, bitmap, nullptr);
    const std::size_t before = ReadFileBytes(out).size();
    const AppendOnly locked(out);
    if (!locked.Ready()) GTEST_SKIP() << "no append-only file can be had here";
    // The first of the two records fits below this limit and the second does not. Cutting back to
    // 12312 bytes is then denied by the append-only flag.
    WithFileSizeLimit(before + 20000, [&] {
        const StripReport report = MakeKinestrip(out, std::vector<std::string>{bitmap, bitmap});
        // The reason names both failures, the write and the cutting back, along with the length
        // the file should have had. The count of frames written stays 0.
        return report.outputStatus == FrameStatus::CannotWrite && report.framesWritten == 0 &&
               report.outputReason == "file too large; cutting it back to " + std::to_string(before) +
                                          " bytes failed, so it ends in part of a record: operation not permitted";
    });
}

// Frames from strips, and replacing a strip ----------------------------------

// Three one-colour frames of 2 x 2 in a strip, and each record alone.
struct ThreeFrameStrip {
    // The strip's own path, so tests can name its frames by index.
    std::string path;
    std::vector<Bytes> records;
};

ThreeFrameStrip MakeThreeFrameStrip(const TempDir& dir, const std::string& path) {
    // The records are appended one by one, so the path must not hold a strip yet; otherwise the
    // indexes would not match the list of records.
    ThreeFrameStrip strip{path, {}};
    for (std::uint8_t shade : {30, 60, 90}) {
        Bitmap24Fixture fixture;
        // Every pixel is one shade of grey, so each of the frames 0, 1 and 2 can be told by a
        // single value: 30, 60 or 90.
        fixture.pixel = [shade](int, int) { return std::array<std::uint8_t, 3>{shade, shade, shade}; };
        const std::string bitmap = dir / ("shade" + std::to_string(shade) + ".bmp");
        WriteFileBytes(bitmap, BuildBitmap24(fixture));
        AppendBitmapFrames(path, bitmap, nullptr);
        strip.records.push_back(ExpectedRecord(fixture));
    }
    return strip;
}

// Takes pointers, because the elements of an initialiser list are copies and whole records would
// be copied twice. The records need only last until the call returns.
Bytes Joined(std::initializer_list<const Bytes*> records) {
    Bytes all;
    for (const Bytes* record : records) all.insert(all.end(), record->begin(), record->end());
    return all;
}

TEST_F(Converter, StripFramesMadeBackIntoAStripAreTheSameBytes) {
    const ThreeFrameStrip strip = MakeThreeFrameStrip(dir, dir / "strip.ks");
    // A source is a path and an index for a frame of a strip; a path without an index stands for a
    // picture file.
    const std::vector<FrameSource> frames = {{strip.path, 0}, {strip.path, 1}, {strip.path, 2}};
    const StripReport report = MakeKinestripFrom(out, frames, ExistingStrip::Append);
    ASSERT_TRUE(report.Succeeded()) << report.outputReason;
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(strip.path));
}

// Frames of two strips whose records start at different places (one begins
// with a larger frame that is not taken), out of order and some twice: each
// is the record at its own index of its own strip.
TEST_F(Converter, FramesOfStripsAreFoundByTheirIndexInTheirOwnStrip) {
    // A 2 x 2 record whose pixel bytes tell its strip and index: 0x14 is frame 4 of the first
    // strip, 0x23 frame 3 of the second.
    const auto record = [](std::uint8_t fill) { return HandMadeRecord(2, 2, 16, 16, fill); };
    const std::string first = dir / "first.ks", second = dir / "second.ks";
    WriteFileBytes(first, Join({record(0x10), record(0x11), record(0x12), record(0x13), record(0x14)}));
    // The large frame takes 24 + 30000 bytes, so frame 3 here starts at 30024 + 2 * 40 = 30104,
    // while frame 3 of the first strip starts at 120. An offset taken from the wrong strip would
    // miss.
    WriteFileBytes(second, Join({HandMadeRecord(100, 100, 30000, 30000), record(0x21), record(0x22), record(0x23)}));
    const std::vector<FrameSource> frames = {{second, 3}, {first, 4}, {first, 0}, {second, 1},
                                             {first, 4},  {first, 2}, {second, 2}};
    const StripReport report = MakeKinestripFrom(out, frames, ExistingStrip::Replace);
    ASSERT_TRUE(report.Succeeded()) << (report.refused.empty() ? report.outputReason : report.refused[0].reason);
    EXPECT_EQ(ReadFileBytes(out),
              Join({record(0x23), record(0x14), record(0x10), record(0x21), record(0x14), record(0x12), record(0x22)}));
}

TEST_F(Converter, ReplacingAStripFromItsOwnFramesReordersTrimsAndExtendsIt) {
    // The strip is made at the output's own path, so the make reads its frames from the very file
    // it is to replace. The old strip has to stay readable until the new one is complete.
    const ThreeFrameStrip strip = MakeThreeFrameStrip(dir, out);
    Bitmap24Fixture extra;
    // The frames asked for are the last, then the first, then a picture. The middle one is left
    // out, so it must be missing from the new strip.
    const std::vector<FrameSource> frames = {{out, 2}, {out, 0}, {Bitmap("extra.bmp", extra), std::nullopt}};
    const StripReport report = MakeKinestripFrom(out, frames, ExistingStrip::Replace);
    ASSERT_TRUE(report.Succeeded()) << (report.refused.empty() ? report.outputReason : report.refused[0].reason);
    EXPECT_EQ(report.framesWritten, 3u);
    const Bytes extraRecord = ExpectedRecord(extra);
    EXPECT_EQ(ReadFileBytes(out), Joined({&strip.records[2], &strip.records[0], &extraRecord}));
}

// Pixels known already (the editor's, as it showed them) go into the strip
// while their file is the one they came from, and the file is not read: the
// pixels given here differ from the file's, so the record tells which was
// taken. Once the file changed on disk, or for a file gone, it is read.
TEST_F(Converter, KnownPixelsAreTakenWhileTheirFileIsAsItWas) {
    Bitmap24Fixture picture;
    const std::string bitmap = Bitmap("picture.bmp", picture), strip = dir / "strip.ks";
    WriteFileBytes(strip, Join({HandMadeRecord(2, 2, 16, 16, 0x31), HandMadeRecord(2, 2, 16, 16, 0x32)}));
    // Ties a frame of one repeated byte to the identity the file has at this moment. The file must
    // exist, since the identity is used without asking whether there is one.
    auto known = [](const std::string& path, std::uint8_t fill) {
        auto frame = std::make_shared<bmp::Frame>();
        frame->width = 2;
        frame->height = 2;
        // Two rows of 8 bytes: the frame is held with its fill bytes, in the form a record stores
        // it.
        frame->frame.assign(16, fill);
        return kinestrip::KnownPixels{*file::IdentityOf(path), frame};
    };
    auto recordOf = [](std::uint8_t fill) {
        const auto header = EncodeFrameHeader(MakeFrameHeader(2, 2));
        Bytes record(header.begin(), header.end());
        record.insert(record.end(), 16, fill);
        return record;
    };
    // The identities are taken here, once. The same sources are used for all three makes, so later
    // changes to the files leave them out of date.
    const std::vector<FrameSource> sources = {{bitmap, std::nullopt, known(bitmap, 0xA1)},
                                              {strip, 1, known(strip, 0xA2)}};
    ASSERT_TRUE(MakeKinestripFrom(out, sources, ExistingStrip::Replace).Succeeded());
    // The files hold other pixels, 0x32 in the strip's frame 1, so 0xA1 and 0xA2 can only have
    // come from the pixels passed in.
    EXPECT_EQ(ReadFileBytes(out), Join({recordOf(0xA1), recordOf(0xA2)}));

    // Another modification time: the file is read again, also where its bytes stayed.
    const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, bitmap.c_str(), times, 0), 0);
    // Only the second record differs from before, 0x33 for 0x32, and it is the one the sources ask
    // for.
    WriteFileBytes(strip, Join({HandMadeRecord(2, 2, 16, 16, 0x31), HandMadeRecord(2, 2, 16, 16, 0x33)}));
    ASSERT_TRUE(MakeKinestripFrom(out, sources, ExistingStrip::Replace).Succeeded());
    // Both frames now come from the disk: the bitmap with its unchanged bytes and the strip with
    // its new ones.
    EXPECT_EQ(ReadFileBytes(out), Join({ExpectedRecord(picture), HandMadeRecord(2, 2, 16, 16, 0x33)}));

    std::filesystem::remove(bitmap);
    // The pixels are still at hand, but they count only while their file is the same, so a missing
    // file is refused like any other.
    const StripReport gone = MakeKinestripFrom(out, sources, ExistingStrip::Replace);
    ASSERT_EQ(gone.refused.size(), 1u);
    EXPECT_EQ(gone.refused[0].status, FrameStatus::CannotOpen);
}

TEST_F(Converter, ReplaceTakesAnotherSizeAndAppendDoesNot) {
    const ThreeFrameStrip strip = MakeThreeFrameStrip(dir, out);
    Bitmap24Fixture wider;
    // Rows of 12 bytes in place of 8, so the picture cannot stand in one strip with the 2 x 2
    // frames.
    wider.width = 3;
    const std::vector<FrameSource> frames = {{Bitmap("wider.bmp", wider), std::nullopt}};
    const StripReport appended = MakeKinestripFrom(out, frames, ExistingStrip::Append);
    ASSERT_EQ(appended.refused.size(), 1u);
    EXPECT_EQ(appended.refused[0].status, FrameStatus::SizeMismatch);
    EXPECT_TRUE(MakeKinestripFrom(out, frames, ExistingStrip::Replace).Succeeded());
    // The old frames no longer matter for the size when the strip is replaced: only the one wider
    // record is left.
    EXPECT_EQ(ReadFileBytes(out), ExpectedRecord(wider));
}

// Stopped after each frame in turn, checked or written, appending or
// replacing, from strip frames (the strip's own among them) and pictures:
// the strip stays as it was, byte for byte, and a strip the make would have
// created is not made.
TEST_F(Converter, ACancelledMakeLeavesTheStripExactlyAsItWas) {
    const ThreeFrameStrip strip = MakeThreeFrameStrip(dir, out);
    const Bytes before = ReadFileBytes(out);
    Bitmap24Fixture extra;
    // Two of the sources are frames of the strip at the output path. When the output is the fresh
    // file they are still read from the old strip.
    const std::vector<FrameSource> frames = {{out, 1}, {Bitmap("extra.bmp", extra), std::nullopt}, {out, 0}};
    const std::string fresh = dir / "fresh.ks";
    // Collects the names in the folder, so a temporary file left behind shows whatever it is
    // called.
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) found.insert(entry.path().filename());
        return found;
    };
    const std::set<std::string> namesBefore = names();
    for (const MakeStage stopStage : {MakeStage::Checking, MakeStage::Writing}) {
        for (const ExistingStrip existing : {ExistingStrip::Append, ExistingStrip::Replace}) {
            // Stopping after the third and last frame is tried too: even with everything written,
            // saying stop must undo the make.
            for (std::size_t stopAfter = 1; stopAfter <= frames.size(); ++stopAfter) {
                const bool replacing = existing == ExistingStrip::Replace;
                for (const std::string& output : {out, fresh}) {
                    std::size_t checks = 0, writes = 0;
                    const StripReport report = MakeKinestripFrom(
                        output, frames, existing, [&](MakeStage stage, std::size_t done, std::size_t, std::uint64_t) {
                            // Adds to the counter of the stage that is reported, so the calls
                            // after a stop would be counted as well and show below.
                            ++(stage == MakeStage::Checking ? checks : writes);
                            // Goes on through the other stage and stops in the chosen one. With
                            // stopAfter at 2, frame 1 returns true and frame 2 false.
                            return stage != stopStage || done < stopAfter;
                        });
                    const bool checking = stopStage == MakeStage::Checking;
                    const std::string where = (replacing ? "replacing " : "appending to ") + output +
                                              ", stopped after " + (checking ? "checking " : "writing ") +
                                              std::to_string(stopAfter);
                    // A stop while writing comes after all three frames were checked; a stop while
                    // checking means that no frame is written at all.
                    EXPECT_EQ(checks, checking ? stopAfter : frames.size()) << where;
                    EXPECT_EQ(writes, checking ? 0 : stopAfter) << where;
                    EXPECT_EQ(report.outputStatus, FrameStatus::Cancelled) << where;
                    EXPECT_FALSE(report.Succeeded()) << where;
                    // Stopping is nobody's fault: the output's status says Cancelled and no
                    // picture is blamed.
                    EXPECT_TRUE(report.refused.empty()) << where;
                    EXPECT_EQ(report.framesWritten, 0u) << where;
                    EXPECT_EQ(ReadFileBytes(out), before) << where;
                    EXPECT_FALSE(std::filesystem::exists(fresh)) << where;
                }
            }
        }
    }
    // No new strip was left half written beside the old one either.
    EXPECT_EQ(names(), namesBefore);
}

// A list long enough that several threads check it: once the progress says
// stop, no further check is reported (none is begun) and nothing is written.
TEST_F(Converter, CancellingWhileManyPicturesAreCheckedStopsTheChecks) {
    const std::string picture = Bitmap("frame.bmp", {});
    AppendBitmapFrames(out, picture, nullptr);
    const Bytes before = ReadFileBytes(out);
    const std::vector<std::string> list(2000, picture);
    const std::string fresh = dir / "fresh.ks";
    for (const std::string& output : {out, fresh}) {
        // The counters start anew for each output: the existing strip, which must keep its bytes,
        // and the fresh one, which must not appear.
        std::size_t checks = 0, writes = 0, lastChecked = 0;
        bool inOrder = true;
        const StripReport report =
            MakeKinestrip(output, list, [&](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t) {
                if (stage == MakeStage::Writing) {
                    ++writes;
                    return true;
                }
                // The plain counters and this check of the order need the progress calls to come
                // one after another, whichever thread did the checking.
                inOrder = inOrder && done == lastChecked + 1 && total == list.size();
                lastChecked = done;
                // The fifth call is the first to return false, so exactly five calls are expected,
                // with 1995 pictures never reported.
                return ++checks < 5;
            });
        EXPECT_EQ(checks, 5u) << output;
        EXPECT_TRUE(inOrder) << "the checks are counted one by one";
        EXPECT_EQ(writes, 0u) << output;
        EXPECT_EQ(report.outputStatus, FrameStatus::Cancelled) << output;
        EXPECT_EQ(report.framesWritten, 0u) << output;
        EXPECT_EQ(ReadFileBytes(out), before) << output;
        EXPECT_FALSE(std::filesystem::exists(fresh)) << output;
    }
}

TEST_F(Converter, AFailedReplaceLeavesTheOldStripExactlyAsItWas) {
    const ThreeFrameStrip strip = MakeThreeFrameStrip(dir, out);
    const Bytes before = ReadFileBytes(out);
    const std::string big = BigBitmap();
    // A disk that fills up part way through the new strip.
    WithFileSizeLimit(20000, [&] {
        // The new strip would need 2 * 12312 = 24624 bytes, more than the 20000 allowed, so the
        // first frame fits and the second fails.
        const std::vector<FrameSource> frames = {{big, std::nullopt}, {big, std::nullopt}};
        const StripReport report = MakeKinestripFrom(out, frames, ExistingStrip::Replace);
        return report.outputStatus == FrameStatus::CannotWrite && report.framesWritten == 0 &&
               report.outputReason == "file too large";
    });
    // The child wrote beside the old strip and not into it, so the failure leaves nothing to put
    // back.
    EXPECT_EQ(ReadFileBytes(out), before);
    // A frame the strip does not hold, or a picture that cannot be read: refused, nothing written.
    const std::vector<FrameSource> refused = {{out, 0}, {out, 7}, {dir / "missing.bmp", std::nullopt}};
    const StripReport report = MakeKinestripFrom(out, refused, ExistingStrip::Replace);
    ASSERT_EQ(report.refused.size(), 2u);
    EXPECT_EQ(report.refused[0].status, FrameStatus::CutShort);
    // Sources count frames from 0 and messages from 1, so index 7 is called frame 8. Indexes 0 to
    // 2 are all this strip has.
    EXPECT_EQ(report.refused[0].reason, "frame 8: the strip holds 3 whole frames");
    EXPECT_EQ(report.refused[1].status, FrameStatus::CannotOpen);
    EXPECT_EQ(ReadFileBytes(out), before);
    // Counts what is left in the folder after the failed write and the refusals together; a
    // half-written new strip would be a sixth file.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 5u) << "a new strip was left behind";  // out, three shades, big.bmp
}

}  // namespace
