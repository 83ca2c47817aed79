// Animations written from frames decode, with giflib, libwebp's demuxer and
// our own reading of APNG chunks, to the frames in play order and at the
// times the rate gives: pixel for pixel where the format can hold every
// colour, within a PSNR where a GIF's palette had to be chosen.
#include "image/AnimationWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "support/AnimationReader.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"

namespace {

using image::AnimationFormat;
using image::AnimationOptions;

using Pixel = std::array<std::uint8_t, 3>;
using Picture = std::function<Pixel(std::uint32_t frame, std::uint32_t x, std::uint32_t y)>;

// Mixes the bits of a number so that neighbouring inputs give unrelated results. It holds no
// state: the pictures are computed again when the shown frames are compared, and must come out the
// same.
std::uint32_t Hash(std::uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352d;
    value ^= value >> 15;
    value *= 0x846ca68b;
    return value ^ (value >> 16);
}

// A block that moves over a still background, and a black block (the colour
// that may become transparent) that moves the other way, so frames differ in
// a part only and pixels turn transparent and back.
bool InBlock(std::uint32_t frame, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t left) {
    // The block is 5 wide and 5 high and moves 3 columns a frame. The remainder keeps it inside
    // the picture: with a width of 24 it starts at 0 to 18 and so ends at column 22 at the latest.
    // From left = 7, frame 5 gives 22 % 19 = 3. The width must be greater than 5, or the unsigned
    // remainder has no sense.
    const std::uint32_t at = (left + frame * 3) % (width - 5);
    return x >= at && x < at + 5 && y >= 4 && y < 9;
}

// Twelve colours, black among them.
Pixel FewColours(std::uint32_t frame, std::uint32_t x, std::uint32_t y) {
    // Two of the colours, 0, 1, 0 and 1, 2, 3, are almost black. They must stay opaque when black
    // turns transparent.
    static const Pixel colours[] = {{0, 0, 0},     {255, 255, 255}, {200, 30, 40}, {30, 200, 40},
                                    {40, 30, 200}, {250, 250, 0},   {0, 1, 0},     {128, 128, 128},
                                    {10, 90, 160}, {160, 90, 10},   {255, 0, 255}, {1, 2, 3}};
    // Picks among indices 2 to 11, so the moving block is never black or white.
    if (InBlock(frame, x, y, 24, 0)) return colours[2 + frame % 10];
    // Mirroring x makes this block move to the left, and adding 6 to y puts it in rows 0 to 2. In
    // frame 0 it covers columns 12 to 16, in frame 1 columns 9 to 13. An x over 23 would wrap
    // around.
    if (InBlock(frame, 23 - x, y + 6, 24, 7)) return colours[0];
    // Tiles of 4 × 3 pixels. In a frame of 24 × 20 the sum runs from 0 to 5 + 6 = 11, so each
    // colour occurs in the background, and black only in the tile at the top left.
    return colours[(x / 4 + y / 3) % 12];
}

// A smooth picture of thousands of colours with grain, like a photograph.
Pixel ManyColours(std::uint32_t frame, std::uint32_t x, std::uint32_t y) {
    if (InBlock(frame, 23 - x, y + 6, 24, 7)) return {0, 0, 0};
    // The frame number enters the grain only inside the moving block. Elsewhere the grain depends
    // on the place alone, so the background stands still and can be left out of later frames.
    const std::uint32_t grain = Hash(x * 131 + y * 7919 + (InBlock(frame, x, y, 24, 0) ? frame : 0)) % 16;
    const auto channel = [](std::uint32_t value) { return std::uint8_t(std::min<std::uint32_t>(value, 255)); };
    if (InBlock(frame, x, y, 24, 0)) return {channel(40 + grain), channel(200 + grain), channel(frame * 20 + grain)};
    // At 24 × 20 the largest values are 246, 243 and 206, so nothing is cut off at 255. Blue is at
    // least 128, which leaves the black block as the one part of the picture that can turn
    // transparent.
    return {channel(x * 10 + grain + 1), channel(y * 12 + grain), channel(128 + (x * y) % 64 + grain)};
}

// The pictures above write this width out as 24 and 23, so a change here must be made there as
// well.
constexpr std::uint32_t kWidth = 24;
constexpr std::uint32_t kHeight = 20;
// The play orders and the lists of delays below are written out for six frames.
constexpr std::uint32_t kFrames = 6;

// Turns a picture function into the rows the writer asks for. The source made by Of points back to
// this object, which must outlive it and must not be moved meanwhile.
struct Source {
    explicit Source(Picture of) : picture(std::move(of)) {}
    Picture picture;
    // One buffer serves all rows, so the span handed out holds its bytes only until the next row
    // is asked for.
    std::vector<std::uint8_t> row;

    image::AnimationSource Of() {
        return {kWidth, kHeight, kFrames, [this](std::uint32_t frame, std::uint32_t y) {
                    row.clear();
                    for (std::uint32_t x = 0; x < kWidth; ++x) {
                        const Pixel p = picture(frame, x, y);
                        row.insert(row.end(), p.begin(), p.end());
                    }
                    return std::span<const std::uint8_t>(row);
                }};
    }
};

// Runs the writer into memory and returns the file, or nothing with the reason in error. One
// callback appends, the other replaces bytes already written, as a WebP needs for its header.
std::optional<std::vector<std::uint8_t>> Write(AnimationFormat format, Source& source, const AnimationOptions& options,
                                               std::string& error) {
    std::vector<std::uint8_t> file;
    const bool written = image::WriteAnimation(
        format, source.Of(), options,
        [&](std::span<const std::uint8_t> bytes) {
            file.insert(file.end(), bytes.begin(), bytes.end());
            return true;
        },
        error,
        [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
            // Subtracting after the first comparison avoids an offset + size that could overflow.
            // With 100 bytes written, 4 bytes at offset 98 are refused, since only 2 are left
            // there.
            if (offset > file.size() || bytes.size() > file.size() - offset) {
                error = "written over past the end";
                return false;
            }
            std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(offset));
            return true;
        });
    if (!written) return std::nullopt;
    return file;
}

std::optional<ShownAnimation> Read(AnimationFormat format, std::span<const std::uint8_t> file, std::string& error) {
    switch (format) {
        case AnimationFormat::Gif: return ReadGif(file, error);
        case AnimationFormat::Webp: return ReadWebp(file, error);
        // APNG is read after the switch, so the function returns a value on every path.
        case AnimationFormat::Apng: break;
    }
    return ReadApng(file, error);
}

const char* NameOf(AnimationFormat format) {
    return format == AnimationFormat::Gif ? "GIF" : format == AnimationFormat::Webp ? "WebP" : "APNG";
}

// Seconds a frame's delay may be rounded by: GIF stores hundredths, WebP
// milliseconds, APNG the exact fraction.
double Unit(AnimationFormat format) {
    // An APNG's 0 tells ExpectShows not to round the start times at all.
    return format == AnimationFormat::Gif ? 0.01 : format == AnimationFormat::Webp ? 0.001 : 0;
}

// Options together with the order of the source frames they should lead to. The order is written
// out by hand, so that the writer's own idea of it is not used to check itself.
struct Case {
    const char* name;
    AnimationOptions options;
    std::vector<std::uint32_t> order;  // source frames in play order
};

// Each case changes one option from the defaults, so a failure points to that option. Transparency
// is left out because the test that uses these cases tries both settings itself.
std::vector<Case> Cases() {
    AnimationOptions fps30, pingPong, threePlays, onePlay, scaled, plain;
    fps30.framesPerSecond = 30;
    pingPong.pingPong = true;
    threePlays.plays = 3;
    onePlay.plays = 1;
    scaled.scale = 3;
    // Ping-pong plays the six frames forwards and then 4 to 1 backwards, ten in all. Frames 5 and
    // 0 are not shown twice in a row, neither at the turn nor where the loop starts again.
    return {{"10 fps", plain, {0, 1, 2, 3, 4, 5}},
            {"30 fps", fps30, {0, 1, 2, 3, 4, 5}},
            {"ping-pong", pingPong, {0, 1, 2, 3, 4, 5, 4, 3, 2, 1}},
            {"3 plays", threePlays, {0, 1, 2, 3, 4, 5}},
            {"1 play", onePlay, {0, 1, 2, 3, 4, 5}},
            {"scale 3", scaled, {0, 1, 2, 3, 4, 5}}};
}

// Compares the shown pictures with the source, pixel for pixel or by the
// PSNR of the opaque pixels; transparency must match exactly either way.
void ExpectShows(const ShownAnimation& shown, const Case& test, const Picture& picture, bool transparent,
                 AnimationFormat format, double leastPsnr, const std::string& what) {
    const std::uint32_t scale = test.options.scale;
    ASSERT_EQ(shown.width, kWidth * scale) << what;
    ASSERT_EQ(shown.height, kHeight * scale) << what;
    EXPECT_EQ(shown.plays, test.options.plays) << what;
    const double fps = test.options.framesPerSecond;
    const double unit = Unit(format);
    // The start and length of the last frame give the length of the whole play, so delays that
    // drift by their rounding would show here.
    const double total = shown.frames.back().start + shown.frames.back().duration;
    EXPECT_NEAR(total, test.order.size() / fps, unit / 2 + 1e-9) << what;
    double squares = 0;
    std::uint64_t counted = 0;
    for (std::size_t played = 0; played < test.order.size(); ++played) {
        // Each frame starts at its exact time rounded down to the unit.
        const double exact = played / fps;
        // At 30 fps frame 2 is due at 0.0667 s, which a GIF rounds down to 0.06 s. The small
        // addition keeps a quotient such as 29.9999999999, which stands for 30, from losing a
        // whole unit.
        const double start = unit > 0 ? std::floor(exact / unit + 1e-9) * unit : exact;
        // Looks a microsecond past the start, so that an error in the last digits does not find
        // the frame before.
        const ShownFrame& frame = shown.ShownAt(start + 1e-6);
        EXPECT_NEAR(frame.start, start, 1e-9) << what << ": frame " << played << " starts late or early";
        for (std::uint32_t y = 0; y < shown.height; ++y)
            for (std::uint32_t x = 0; x < shown.width; ++x) {
                // With a scale of 3, the shown pixels 0 to 2 all come from source pixel 0: the
                // picture is enlarged by repeating pixels, not by blending them.
                const Pixel want = picture(test.order[played], x / scale, y / scale);
                const auto got = shown.At(frame, x, y);
                // Only exact black is cleared. The colour under a transparent pixel is not
                // compared and does not count towards the PSNR.
                const bool clear = transparent && want == Pixel{0, 0, 0};
                ASSERT_EQ(got[3], clear ? 0 : 255) << what << ": frame " << played << " at " << x << ", " << y;
                if (clear) continue;
                // A least PSNR of 0 asks for exact equality, which is the strictest setting and
                // not the loosest.
                if (leastPsnr == 0) {
                    ASSERT_EQ((Pixel{got[0], got[1], got[2]}), want)
                        << what << ": frame " << played << " at " << x << ", " << y;
                } else {
                    // The bytes are promoted to int before the subtraction, so a negative
                    // difference does not wrap around.
                    for (int c = 0; c < 3; ++c) squares += (got[c] - want[c]) * (got[c] - want[c]);
                    counted += 3;
                }
            }
    }
    if (leastPsnr > 0) {
        // The mean is taken over all channels of all played frames. 30 dB allows a mean square
        // error of 65025 / 1000, about 65, or some 8 steps a channel. Without any error the
        // division gives infinity, which passes.
        const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / double(counted)));
        EXPECT_GE(psnr, leastPsnr) << what;
    }
}

// Three formats, few or many colours, black kept or transparent, and six sets of options make 72
// files, each written, read back and compared in full.
TEST(AnimationWriter, EveryFormatShowsTheFramesInOrderAndOnTime) {
    for (AnimationFormat format : {AnimationFormat::Gif, AnimationFormat::Webp, AnimationFormat::Apng})
        for (bool many : {false, true})
            for (bool transparent : {false, true})
                for (const Case& test : Cases()) {
                    const std::string what = std::string(NameOf(format)) + (many ? ", many colours" : ", few colours") +
                                             (transparent ? ", transparent, " : ", ") + test.name;
                    Source source{many ? Picture(ManyColours) : Picture(FewColours)};
                    AnimationOptions options = test.options;
                    // Set on a copy, while ExpectShows gets the case as it was and is told of the
                    // transparency separately.
                    options.blackTransparent = transparent;
                    std::string error;
                    const auto file = Write(format, source, options, error);
                    ASSERT_TRUE(file) << what << ": " << error;
                    const auto shown = Read(format, *file, error);
                    ASSERT_TRUE(shown) << what << ": " << error;
                    // Just the GIF has to choose a palette for the picture of many colours. WebP
                    // and APNG must give it back exactly, as must a GIF of the twelve colours.
                    const double leastPsnr = many && format == AnimationFormat::Gif ? 30 : 0;
                    ExpectShows(*shown, test, source.picture, transparent, format, leastPsnr, what);
                }
}

TEST(AnimationWriter, AGifOfManyColoursIsCloserDitheredOrNot) {
    // Dithering trades the error of each pixel for a truer colour of an
    // area; either way the palette keeps the picture well above 30 dB.
    for (bool dither : {true, false}) {
        Source source{ManyColours};
        Case test{"", {}, {0, 1, 2, 3, 4, 5}};
        // ExpectShows reads its scale, rate and plays from this same case, so they stay at the
        // defaults for both the writing and the comparison.
        test.options.dither = dither;
        std::string error;
        const auto file = Write(AnimationFormat::Gif, source, test.options, error);
        ASSERT_TRUE(file) << error;
        const auto shown = ReadGif(*file, error);
        ASSERT_TRUE(shown) << error;
        ExpectShows(*shown, test, source.picture, false, AnimationFormat::Gif, 30,
                    dither ? "dithered" : "not dithered");
    }
}

TEST(AnimationWriter, ALossyWebpIsCloseAndKeepsItsTransparency) {
    for (bool transparent : {false, true}) {
        Source source{ManyColours};
        Case test{"", {}, {0, 1, 2, 3, 4, 5}};
        // Giving a quality is what makes the WebP lossy. Without one, the tests above expect it to
        // be exact.
        test.options.quality = 90;
        test.options.blackTransparent = transparent;
        std::string error;
        const auto file = Write(AnimationFormat::Webp, source, test.options, error);
        ASSERT_TRUE(file) << error;
        const auto shown = ReadWebp(*file, error);
        ASSERT_TRUE(shown) << error;
        // Lossy WebP keeps colour at half resolution, and the blue of these
        // frames (x · y mod 64) changes every pixel: even at quality 100 they
        // keep 25 dB. A wrong channel or frame would give far less.
        ExpectShows(*shown, test, source.picture, transparent, AnimationFormat::Webp, 22,
                    transparent ? "lossy, transparent" : "lossy");
    }
}

TEST(AnimationWriter, GifDelaysCarryTheirRounding) {
    // Each frame ends at its exact time rounded down to a hundredth, and the delay is the
    // difference from the end before. At 7 fps the ends are 14, 28, 42, 57, 71 and 85, so the
    // fourth delay is 57 - 42 = 15. Rounding each delay by itself would give 14 every time and
    // fall further behind with each frame.
    const std::map<std::uint32_t, std::vector<std::uint32_t>> delays = {{30, {3, 3, 4, 3, 3, 4}},
                                                                        {50, {2, 2, 2, 2, 2, 2}},
                                                                        {7, {14, 14, 14, 15, 14, 14}},
                                                                        {1, {100, 100, 100, 100, 100, 100}}};
    for (const auto& [fps, hundredths] : delays) {
        Source source{FewColours};
        AnimationOptions options;
        options.framesPerSecond = fps;
        std::string error;
        const auto file = Write(AnimationFormat::Gif, source, options, error);
        ASSERT_TRUE(file) << error;
        const auto shown = ReadGif(*file, error);
        ASSERT_TRUE(shown) << error;
        std::vector<std::uint32_t> got;
        // For a GIF the numerator is the stored delay in hundredths of a second.
        for (const ShownFrame& frame : shown->frames) got.push_back(frame.delayNumerator);
        EXPECT_EQ(got, hundredths) << fps << " fps";
    }
}

TEST(AnimationWriter, ApngDelaysAreTheExactFraction) {
    Source source{FewColours};
    AnimationOptions options;
    options.framesPerSecond = 30;
    std::string error;
    const auto file = Write(AnimationFormat::Apng, source, options, error);
    ASSERT_TRUE(file) << error;
    const auto shown = ReadApng(*file, error);
    ASSERT_TRUE(shown) << error;
    // A thirtieth of a second has no exact number of hundredths or milliseconds, but APNG stores a
    // numerator and a denominator, so nothing is rounded and all delays are alike.
    for (const ShownFrame& frame : shown->frames) {
        EXPECT_EQ(frame.delayNumerator, 1u);
        EXPECT_EQ(frame.delayDenominator, 30u);
    }
}

TEST(AnimationWriter, AViewerWithoutApngShowsTheFirstFrame) {
    Source source{FewColours};
    std::string error;
    const auto file = Write(AnimationFormat::Apng, source, {}, error);
    ASSERT_TRUE(file) << error;
    TempDir dir;
    // The still reader takes a path, so the file goes through a temporary folder.
    WriteFileBytes(dir / "a.png", *file);
    const auto pixels = ReadPngPixels(dir / "a.png");
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->width, kWidth);
    // The still image must be frame 0 itself, pixel for pixel, and not a blank or a later frame.
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) ASSERT_EQ(pixels->At(x, y), FewColours(0, x, y)) << x << ", " << y;
}

TEST(AnimationWriter, LaterFramesStoreOnlyWhatChanged) {
    struct Strip {
        const char* name;
        Picture picture;
        // Whether some pixel that was shown becomes transparent in a later frame, which decides
        // below how much a GIF has to store.
        bool turnsTransparent;
    };
    const Strip strips[] = {{"moving blocks", FewColours, true},
                            // A block that changes colour in place: no shown pixel turns transparent.
                            {"a blinking block",
                             [](std::uint32_t frame, std::uint32_t x, std::uint32_t y) {
                                 // The area is the block's place in frame 0 and does not move.
                                 // Inside it the picture goes on from frame to frame, and outside
                                 // it stays that of frame 0. The area lies in rows 4 to 8, away
                                 // from the black tile and the black block.
                                 return FewColours(InBlock(0, x, y, kWidth, 0) ? frame : 0, x, y);
                             },
                             false}};
    for (AnimationFormat format : {AnimationFormat::Gif, AnimationFormat::Webp, AnimationFormat::Apng})
        for (bool transparent : {false, true})
            for (const Strip& strip : strips) {
                const std::string what =
                    std::string(NameOf(format)) + ", " + strip.name + (transparent ? ", transparent" : "");
                Source source{strip.picture};
                AnimationOptions options;
                options.blackTransparent = transparent;
                std::string error;
                const auto file = Write(format, source, options, error);
                ASSERT_TRUE(file) << error;
                const auto shown = Read(format, *file, error);
                ASSERT_TRUE(shown) << error;
                // Nothing has been drawn before the first frame, so it must hold the whole
                // picture.
                EXPECT_EQ(shown->frames[0].storedPixels, kWidth * kHeight) << what;
                // A GIF frame that turns a shown pixel transparent clears the
                // canvas first and is stored whole, and so is the one before it.
                const bool whole = format == AnimationFormat::Gif && transparent && strip.turnsTransparent;
                // The moving blocks change rows 0 to 8 only, at most 24 × 9 = 216 pixels. The
                // limit of 24 × 12 = 288 leaves a little room for how a format places its
                // rectangles, and is still well below the 480 of a whole frame.
                for (std::size_t i = 1; i < shown->frames.size(); ++i)
                    if (whole)
                        EXPECT_EQ(shown->frames[i].storedPixels, kWidth * kHeight) << what << ", frame " << i;
                    else
                        EXPECT_LE(shown->frames[i].storedPixels, kWidth * 12) << what << ", frame " << i;
            }
}

// Equal frames in a row become one frame with a longer duration, so the file holds fewer frames
// than the source while the times at which pictures change stay the same.
TEST(AnimationWriter, AWebpFrameThatRepeatsLengthensTheOneBefore) {
    struct Held {
        const char* name;
        std::vector<std::uint32_t> drawn;  // the picture each source frame draws
        std::vector<double> durations;     // seconds of each frame shown
    };
    // At the default 10 fps, the picture held for source frames 1 to 3 becomes one frame of 0.3 s,
    // which leaves four frames out of six. A strip that never changes leaves a single frame of 0.6
    // s.
    const Held cases[] = {{"one held in the middle", {0, 1, 1, 1, 4, 5}, {0.1, 0.3, 0.1, 0.1}},
                          {"a still strip", {2, 2, 2, 2, 2, 2}, {0.6}},
                          {"the last held", {0, 1, 2, 3, 4, 4}, {0.1, 0.1, 0.1, 0.1, 0.2}}};
    for (const Held& held : cases) {
        Source source{[&](std::uint32_t frame, std::uint32_t x, std::uint32_t y) {
            return ManyColours(held.drawn[frame], x, y);
        }};
        std::string error;
        const auto file = Write(AnimationFormat::Webp, source, {}, error);
        ASSERT_TRUE(file) << held.name << ": " << error;
        const auto shown = ReadWebp(*file, error);
        ASSERT_TRUE(shown) << held.name << ": " << error;
        // Stops the test on a different count, because the loop below indexes both lists.
        ASSERT_EQ(shown->frames.size(), held.durations.size()) << held.name;
        for (std::size_t i = 0; i < held.durations.size(); ++i)
            EXPECT_NEAR(shown->frames[i].duration, held.durations[i], 1e-9) << held.name << ", frame " << i;
        for (std::uint32_t played = 0; played < kFrames; ++played) {
            // Looked up by time and not by index, since several source frames may share one shown
            // frame: in the first case the times 0.1, 0.2 and 0.3 all find the second.
            const ShownFrame& frame = shown->ShownAt(played / 10.0 + 1e-6);
            for (std::uint32_t y = 0; y < kHeight; ++y)
                for (std::uint32_t x = 0; x < kWidth; ++x) {
                    const Pixel want = ManyColours(held.drawn[played], x, y);
                    const auto got = shown->At(frame, x, y);
                    ASSERT_EQ((Pixel{got[0], got[1], got[2]}), want)
                        << held.name << ": frame " << played << " at " << x << ", " << y;
                }
        }
    }
}

// Both cases fill the 256 entries of a GIF's colour table to the last one: 256 colours with no
// room for a transparent entry, or 255 colours and the transparent one.
TEST(AnimationWriter, AGifOf256ColoursOrOf255AndTransparencyIsExact) {
    for (bool transparent : {false, true}) {
        // 255 colours and black, or 256 colours and no black.
        const std::uint32_t offset = transparent ? 0 : 1;
        Source source{[&](std::uint32_t frame, std::uint32_t x, std::uint32_t y) {
            // A frame has 480 pixels, more than 256, so every frame uses all the colours. The
            // frame number shifts them by 11 places, so no frame equals the one before.
            const std::uint32_t n = (y * kWidth + x + frame * 11) % 256 + offset;
            // Green and blue hold the low and the high byte of n, so different n always give
            // different colours. n = 0 is black, while n = 256 gives 0, 0, 1, which is not black
            // and must stay opaque.
            return Pixel{std::uint8_t(n * 37 % 256), std::uint8_t(n), std::uint8_t(n >> 8)};
        }};
        Case test{"", {}, {0, 1, 2, 3, 4, 5}};
        test.options.blackTransparent = transparent;
        std::string error;
        const auto file = Write(AnimationFormat::Gif, source, test.options, error);
        ASSERT_TRUE(file) << error;
        const auto shown = ReadGif(*file, error);
        ASSERT_TRUE(shown) << error;
        ExpectShows(*shown, test, source.picture, transparent, AnimationFormat::Gif, 0,
                    transparent ? "255 colours and transparency" : "256 colours");
    }
}

TEST(AnimationWriter, OptionsOutOfRangeAreRefusedByName) {
    // Options the writer must not accept, with the exact message, which names the option as the
    // user typed it.
    struct Refusal {
        AnimationFormat format;
        AnimationOptions options;
        const char* error;
    };
    // All seven start as a GIF with default options, and each then gets a single fault, so the
    // message can only come from that one.
    std::vector<Refusal> refusals(7, {AnimationFormat::Gif, {}, ""});
    refusals[0].options.framesPerSecond = 51, refusals[0].error = "--fps is 51, not 1 to 50";
    refusals[1].options.framesPerSecond = 0, refusals[1].error = "--fps is 0, not 1 to 50";
    refusals[2].options.scale = 9, refusals[2].error = "--scale is 9, not 1 to 8";
    refusals[3].options.plays = 65536, refusals[3].error = "--loop is 65536, not 0 to 65535";
    // The value itself lies within the range for a WebP. It is refused because of the format.
    refusals[4].options.quality = 80, refusals[4].error = "--quality is for WebP only, not GIF";
    refusals[5].format = AnimationFormat::Webp, refusals[5].options.quality = 101;
    refusals[5].error = "--quality is 101, not 0 to 100";
    // Nothing here can write over the WebP's header at the end.
    refusals[6].format = AnimationFormat::Webp;
    refusals[6].error = "a WebP is written only where its header can be written over after the last frame";
    for (const Refusal& refusal : refusals) {
        Source source{FewColours};
        std::string error;
        bool called = false;
        // The last argument, the one for writing over earlier bytes, is left out in all the calls.
        // The other refusals do not depend on it, and the seventh is about just that.
        EXPECT_FALSE(image::WriteAnimation(
            refusal.format, source.Of(), refusal.options, [&](std::span<const std::uint8_t>) { return called = true; },
            error));
        EXPECT_EQ(error, refusal.error);
        // A refusal must come before the first byte is written, so that the caller's output is not
        // begun for nothing.
        EXPECT_FALSE(called) << refusal.error;
    }
}

// The callbacks put their reason into the same error string the writer uses. The writer has to
// stop, return false and leave that text alone, not cover it with a message of its own.
TEST(AnimationWriter, ASourceOrSinkThatStopsKeepsItsReason) {
    for (AnimationFormat format : {AnimationFormat::Gif, AnimationFormat::Webp, AnimationFormat::Apng}) {
        std::string error;
        std::vector<std::uint8_t> row(kWidth * 3);
        // Frames 0 and 1 are given in full and the third stops, so the failure comes in the middle
        // of the work. An empty span is the sign to stop.
        image::AnimationSource stopping{kWidth, kHeight, 3, [&](std::uint32_t frame, std::uint32_t) {
                                            if (frame < 2) return std::span<const std::uint8_t>(row);
                                            error = "frame 2 is damaged";
                                            return std::span<const std::uint8_t>();
                                        }};
        // Accepts everything, since a WebP is refused at the start when there is no way to write
        // over its header, and the failures meant here would never be reached.
        const auto overwrite = [](std::uint64_t, std::span<const std::uint8_t>) { return true; };
        EXPECT_FALSE(image::WriteAnimation(
            format, stopping, {}, [](auto) { return true; }, error, overwrite));
        EXPECT_EQ(error, "frame 2 is damaged") << NameOf(format);

        Source source{FewColours};
        // This sink refuses the first bytes it is given, while the source is in order, so the
        // reason can only be the sink's.
        EXPECT_FALSE(image::WriteAnimation(
            format, source.Of(), {},
            [&](auto) {
                error = "the disk is full";
                return false;
            },
            error, overwrite));
        EXPECT_EQ(error, "the disk is full") << NameOf(format);
    }
}

TEST(AnimationWriter, PingPongShowsTheEndsOnce) {
    // From two frames on, n frames play as 2n - 2: four give 0, 1, 2, 3, 2, 1. A single frame has
    // to be a case of its own, as the formula would give 0 and nothing would be shown.
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> orders = {
        {1, {0}}, {2, {0, 1}}, {3, {0, 1, 2, 1}}, {4, {0, 1, 2, 3, 2, 1}}};
    for (const auto& [frames, order] : orders) {
        std::vector<std::uint32_t> got;
        // The count and the mapping are checked together: a wrong count gives a list of another
        // length, and a wrong mapping gives other numbers in it.
        for (std::uint64_t played = 0; played < image::PlayedFrames(frames, true); ++played)
            got.push_back(image::SourceFrameOf(played, frames, true));
        EXPECT_EQ(got, order) << frames << " frames";
    }
}

}  // namespace
