// "Export animation..." as the user drives it: the list written as the
// preview plays it, decoded back and compared with the entries' pixels.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/AnimationExport.h"
#include "editor/FreshEditor.h"
#include "editor/KSCreator.h"
#include "editor/KeptList.h"
#include "image/AnimationWriter.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/Window.h"
#include "res/Resources.h"
#include "support/AnimationReader.h"
#include "support/BitmapBuilder.h"
#include "support/TempDir.h"
#include "support/TestScreen.h"
#include "ui/Settings.h"

namespace {

using platform::screen::User;
using Rgb = std::array<std::uint8_t, 3>;

// Entry e's pixel at (x, y): its own colour, but black in the top left corner.
Rgb EntryColour(int entry, int x, int y) {
    // Black occurs at this one place: the formula below gives a red of at least 40, so the top
    // left pixel is the only one a black-as-transparent export may clear.
    if (x == 0 && y == 0) return {0, 0, 0};
    // Red and blue differ from entry to entry and green changes with the position: entry 2 at (3,
    // 1) is (160, 70, 100). With the four entries of 5 × 3 pixels that these tests use at most, no
    // value leaves 0 to 255.
    return {std::uint8_t(40 + 60 * entry), std::uint8_t(20 * x + 10 * y), std::uint8_t(200 - 50 * entry)};
}

// The export tests that go through Run write bitmaps into dir, set g_PreviewChoices, let a
// scripted user add the files and export them, and judge the output once the modal editor has
// returned. CancelEachWay borrows the bitmaps and the folder but calls the writer itself.
class AnimationExport : public ::testing::Test {
protected:
    void SetUp() override { StartAsAFreshEditor(); }
    // The choices are global and outlive a test, so they go back to their defaults here instead of
    // reaching the test that runs next.
    void TearDown() override { g_PreviewChoices = {}; }

    // Bitmaps of width × height, one an entry; sizes that differ where given.
    std::vector<std::string> Bitmaps(int count, int width, int height, std::optional<int> widerAt = {}) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            Bitmap24Fixture fixture;
            // An empty optional equals no index, so without widerAt the bitmaps share one width.
            // With widerAt 2 and width 4 the third bitmap is 5 wide.
            fixture.width = widerAt == i ? width + 1 : width;
            fixture.height = height;
            // Rows arrive in stored order, bottom row first, while EntryColour counts from the
            // top: with height 3, row 0 is y = 2. The bytes go blue, green, red, as a bitmap
            // stores them.
            fixture.pixel = [i, height](int x, int row) {
                const Rgb rgb = EntryColour(i, x, height - 1 - row);
                return std::array<std::uint8_t, 3>{rgb[2], rgb[1], rgb[0]};
            };
            paths.push_back(dir / (std::string(1, char('A' + i)) + ".bmp"));
            WriteFileBytes(paths.back(), BuildBitmap24(fixture));
        }
        return paths;
    }

    // The script is queued before DoModal, which returns only when the dialog has ended; the
    // closing IDCANCEL ends it. steps must therefore answer each box it causes, or that click does
    // not reach the editor.
    void Run(const std::vector<std::string>& entries, std::function<void(User&)> steps) {
        screen.Script([entries, steps = std::move(steps)](User& user) {
            for (const std::string& path : entries) {
                user.Type(IDC_PICTURE_PATH, path);
                user.Click(IDC_ADD);
            }
            steps(user);
            user.Click(IDCANCEL);
        });
        CKSCreator editor(nullptr);
        editor.DoModal();
    }

    // Chooses "Export animation..." from the picture frame's menu and answers
    // the save dialog with path; the text of the box that follows.
    static std::string Export(User& user, const std::string& path) {
        user.RightClickOn(IDC_PICTURE_FRAME);
        UINT id = 0;
        for (const platform::win::MenuItem& item : user.PopupMenu())
            if (item.text == "Export animation...") id = item.id;
        EXPECT_NE(id, 0u) << "the frame's menu has no Export animation...";
        user.ChooseFromPopupMenu(id);
        const platform::screen::FileRequest request = user.FileDialog(path);
        EXPECT_TRUE(request.save);
        std::vector<std::string> patterns;
        for (const auto& filter : request.filters) patterns.push_back(filter.second);
        EXPECT_EQ(patterns, (std::vector<std::string>{"*.gif", "*.webp", "*.png;*.apng"}));
        // No box gives an empty text, so a missing message shows as a failed comparison in the
        // caller.
        if (!user.MessageBoxOpen()) return {};
        return user.AnswerMessageBox(IDOK).text;
    }

    TestScreen screen;
    TempDir dir;
};

// The reader follows the format taken from the file's name, so a file written in another format
// than its ending says fails to decode. On failure the result is empty and the caller prints
// error.
std::optional<ShownAnimation> Decoded(image::AnimationFormat format, const std::string& path, std::string& error) {
    const std::vector<std::uint8_t> file = ReadFileBytes(path);
    switch (format) {
        case image::AnimationFormat::Gif: return ReadGif(file, error);
        case image::AnimationFormat::Webp: return ReadWebp(file, error);
        case image::AnimationFormat::Apng: break;
    }
    return ReadApng(file, error);
}

struct ExportCase {
    const char* name;  // the file's name, its format from it
    PreviewChoices choices;
    std::uint32_t scale;  // what the zoom gives for 4 × 3 pictures
    // The play count stored in the file: 1 for Once, 0 for Loop and PingPong, which repeat without
    // end.
    std::uint32_t plays;
};

// By name: the case's bytes include padding that nothing sets.
void PrintTo(const ExportCase& test, std::ostream* out) {
    *out << test.name << " at " << test.choices.framesPerSecond << " fps, scale " << test.scale;
}

PreviewChoices Choices(int fps, PreviewZoom zoom, PreviewLoop loop, PreviewBackground background) {
    PreviewChoices choices;
    choices.framesPerSecond = fps;
    choices.zoom = zoom;
    choices.loop = loop;
    choices.background = background;
    return choices;
}

class ExportEachWay : public AnimationExport, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportEachWay, TheFileShowsTheListAsThePreviewPlaysIt) {
    const ExportCase& test = GetParam();
    const std::string output = dir / test.name;
    const std::vector<std::string> entries = Bitmaps(3, 4, 3);
    g_PreviewChoices = test.choices;
    Run(entries, [&](User& user) { EXPECT_EQ(Export(user, output), "The animation is written to " + output + "."); });
    const image::AnimationFormat format = *image::AnimationFormatOf(output);
    std::string error;
    const std::optional<ShownAnimation> shown = Decoded(format, output, error);
    ASSERT_TRUE(shown) << error;
    ASSERT_EQ(shown->width, 4 * test.scale);
    ASSERT_EQ(shown->height, 3 * test.scale);
    EXPECT_EQ(shown->plays, test.plays);
    const bool pingPong = test.choices.loop == PreviewLoop::PingPong;
    const bool transparent = test.choices.background == PreviewBackground::BlackAsTransparent;
    // The frame count and the entry behind each frame come from the image library's own mapping.
    // The test thus checks that the file agrees with that mapping, not the mapping itself.
    ASSERT_EQ(shown->frames.size(), image::PlayedFrames(3, pingPong));
    double length = 0;
    for (std::size_t i = 0; i < shown->frames.size(); ++i) {
        const ShownFrame& frame = shown->frames[i];
        length += frame.duration;
        const int entry = int(image::SourceFrameOf(i, 3, pingPong));
        for (std::uint32_t y = 0; y < shown->height; ++y)
            for (std::uint32_t x = 0; x < shown->width; ++x) {
                // Whole-number scaling turns each source pixel into a square block: at scale 4 the
                // shown columns 4 to 7 all come from source column 1.
                const Rgb rgb = EntryColour(entry, int(x / test.scale), int(y / test.scale));
                // Under alpha 0 the colour does not show, so a cleared pixel is held to its alpha
                // alone. With the other backgrounds black must stay opaque.
                const bool clear = transparent && rgb == Rgb{0, 0, 0};
                const auto rgba = shown->At(frame, x, y);
                ASSERT_EQ(rgba[3], clear ? 0 : 255) << "frame " << i << " at " << x << ", " << y;
                if (!clear) {
                    ASSERT_EQ((Rgb{rgba[0], rgba[1], rgba[2]}), rgb) << "frame " << i << " at " << x << ", " << y;
                }
            }
    }
    // Whole hundredths or milliseconds, the rounding carried: a play lasts
    // its frames at the preview's speed.
    EXPECT_NEAR(length, double(shown->frames.size()) / test.choices.framesPerSecond, 0.01);
}

// The cases are named by number because gtest wants unique names of plain letters and digits,
// while the file names hold a dot and some of them repeat.
INSTANTIATE_TEST_SUITE_P(
    Formats, ExportEachWay,
    ::testing::Values(
        ExportCase{"walk.gif", Choices(10, PreviewZoom::One, PreviewLoop::Loop, PreviewBackground::DialogColour), 1, 0},
        ExportCase{"walk.gif",
                   Choices(30, PreviewZoom::Two, PreviewLoop::PingPong, PreviewBackground::BlackAsTransparent), 2, 0},
        ExportCase{"walk.webp", Choices(24, PreviewZoom::Four, PreviewLoop::Once, PreviewBackground::Checkerboard), 4,
                   1},
        ExportCase{"walk.webp",
                   Choices(12, PreviewZoom::One, PreviewLoop::PingPong, PreviewBackground::BlackAsTransparent), 1, 0},
        ExportCase{"walk.png",
                   Choices(15, PreviewZoom::Eight, PreviewLoop::Once, PreviewBackground::BlackAsTransparent), 8, 1},
        // Fit: the most whole times that 4 × 3 fits the frame, at most 8.
        ExportCase{"walk.apng", Choices(5, PreviewZoom::Fit, PreviewLoop::Loop, PreviewBackground::DialogColour), 8,
                   0}),
    [](const ::testing::TestParamInfo<ExportCase>& param) { return "case" + std::to_string(param.index); });

// The scale is the smaller whole quotient, held between 1 and 8. In 100 × 50, a 30 × 10 picture
// gives 3 and 5, so 3; 10 × 24 gives 10 and 2, so 2; 2 × 2 gives 50 and 25, held at 8; 300 × 200
// gives 0, raised to 1.
TEST_F(AnimationExport, FitScalesByTheWholeTimesThatFitTheFrameAndNeverBelowOne) {
    PreviewChoices choices;
    choices.zoom = PreviewZoom::Fit;
    const RECT area{10, 20, 110, 70};  // 100 × 50
    EXPECT_EQ(AnimationOptionsOf(choices, 30, 10, area).scale, 3u);
    EXPECT_EQ(AnimationOptionsOf(choices, 10, 24, area).scale, 2u);
    EXPECT_EQ(AnimationOptionsOf(choices, 2, 2, area).scale, 8u);
    EXPECT_EQ(AnimationOptionsOf(choices, 300, 200, area).scale, 1u);
}

TEST_F(AnimationExport, EntriesOfDifferentSizesAreRefusedNamingTheFirstThatDiffersAndTheOldFileStays) {
    const std::string output = dir / "walk.gif";
    WriteFileBytes(output, {'o', 'l', 'd'});
    const std::vector<std::string> entries = Bitmaps(4, 4, 3, 2);
    Run(entries, [&](User& user) {
        EXPECT_EQ(Export(user, output), "Cannot export " + output + ":\nThe entries differ in size: entry 3 (" +
                                            entries[2] + ") is 5 \u00d7 3, entry 1 (" + entries[0] +
                                            ") is 4 \u00d7 3.");
    });
    EXPECT_EQ(ReadFileBytes(output), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

// The first name is refused for its ending, the second because a folder already bears it. Both
// happen in one session, so the first refusal has to leave the editor ready for another export.
TEST_F(AnimationExport, ANameOfNoAnimationFormatOrOneAFileCannotTakeWritesNothing) {
    const std::vector<std::string> entries = Bitmaps(2, 4, 3);
    const std::string unknown = dir / "walk.bmp", taken = dir / "walk.gif";
    std::filesystem::create_directory(taken);  // a name a file cannot take
    Run(entries, [&](User& user) {
        EXPECT_EQ(Export(user, unknown), "The name " + unknown + " must end in .gif, .webp, .png or .apng");
        EXPECT_EQ(Export(user, taken).rfind("Cannot export " + taken + ":\n", 0), 0u);
    });
    EXPECT_FALSE(std::filesystem::exists(unknown));
    EXPECT_TRUE(std::filesystem::is_empty(taken));
}

// Where the progress says stop: at an entry checked, or at a frame written.
struct CancelCase {
    const char* name;
    kinestrip::MakeStage stage;
    std::size_t at;
};

void PrintTo(const CancelCase& test, std::ostream* out) { *out << test.name << " stopped at " << test.at; }

class CancelEachWay : public AnimationExport, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelEachWay, ACancelLeavesTheOldFileAsItWas) {
    const CancelCase& test = GetParam();
    const std::string output = dir / test.name;
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    WriteFileBytes(output, old);
    std::vector<kinestrip::FrameSource> entries;
    for (const std::string& path : Bitmaps(3, 4, 3)) entries.push_back({path, std::nullopt});
    PreviewChoices choices;
    // Ping-pong goes back over the entries, so at 3 frames written there are still frames to come
    // and the stop falls in the middle of the file.
    choices.loop = PreviewLoop::PingPong;
    bool asked = false;
    const ListAnimation written =
        WriteListAnimation(output, *image::AnimationFormatOf(output), entries, choices, RECT{0, 0, 100, 100},
                           [&](kinestrip::MakeStage stage, std::size_t done, std::size_t, std::uint64_t) {
                               // Returning false asks the writer to stop. Stage and count must
                               // both match, so the stop is asked for at one exact report; asked
                               // records that this report came at all.
                               const bool stop = stage == test.stage && done == test.at;
                               asked = asked || stop;
                               return !stop;
                           });
    EXPECT_TRUE(asked) << "the progress never reached the point to cancel at";
    EXPECT_TRUE(written.cancelled);
    EXPECT_EQ(written.problem, "");
    EXPECT_EQ(ReadFileBytes(output), old);
}

INSTANTIATE_TEST_SUITE_P(Points, CancelEachWay,
                         ::testing::Values(CancelCase{"walk.gif", kinestrip::MakeStage::Checking, 1},
                                           CancelCase{"walk.gif", kinestrip::MakeStage::Writing, 3},
                                           CancelCase{"walk.webp", kinestrip::MakeStage::Writing, 0},
                                           CancelCase{"walk.png", kinestrip::MakeStage::Writing, 3}),
                         [](const ::testing::TestParamInfo<CancelCase>& param) {
                             return "case" + std::to_string(param.index);
                         });

}  // namespace
