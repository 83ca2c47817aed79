// The preview as the user drives it from the list: Space, stepping, zoom
// keys, the speed against the timer on the virtual clock, the counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/FreshEditor.h"
#include "editor/KSCreator.h"
#include "editor/KeptList.h"
#include "editor/PreviewView.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/Window.h"
#include "res/Resources.h"
#include "support/BitmapBuilder.h"
#include "support/FileOpens.h"
#include "support/PngBuilder.h"
#include "support/TempDir.h"
#include "support/TestScreen.h"
#include "ui/Settings.h"

namespace {

using platform::gdi::MakePixel;
using platform::gdi::Pixel;
using platform::screen::User;

// The point a picture is centred on, in the frame's pixels. Shown w pixels wide, an even number,
// it runs from 166 - w / 2 to 166 + w / 2 - 1, so this point lies on the picture at each zoom.
constexpr int kCentreX = 166, kCentreY = 119;

// A different colour for each entry, so that one pixel tells which entry is in view. Red fits its
// byte up to entry 7 (40 + 210 = 250) and would wrap at entry 8.
Pixel ColourOf(int entry) { return MakePixel(BYTE(40 + 30 * entry), 90, BYTE(220 - 20 * entry)); }

class Preview : public ::testing::Test {
protected:
    void SetUp() override { StartAsAFreshEditor(); }
    // The choices are program-wide and outlive the editor, so they are put back for tests that do
    // not begin with StartAsAFreshEditor.
    void TearDown() override { g_PreviewChoices = {}; }

    // Entries of 4 × 4 pixels, each of its own colour.
    std::vector<std::string> Bitmaps(int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            Bitmap24Fixture fixture;
            fixture.width = 4;
            fixture.height = 4;
            const Pixel colour = ColourOf(i);
            // The bytes go in the order blue, green, red, as a 24-bit bitmap file stores them.
            fixture.pixel = [colour](int, int) {
                return std::array<std::uint8_t, 3>{platform::gdi::Blue(colour), platform::gdi::Green(colour),
                                                   platform::gdi::Red(colour)};
            };
            paths.push_back(dir / (std::string(1, char('A' + i)) + ".bmp"));
            WriteFileBytes(paths.back(), BuildBitmap24(fixture));
        }
        return paths;
    }

    // DoModal returns only when the editor is closed, so a script ends by clicking IDCANCEL. Until
    // then the caller's locals stay alive, and scripts may hold them by reference.
    void Run(std::function<void(User&)> steps) {
        screen.Script(std::move(steps));
        CKSCreator editor(nullptr);
        editor.DoModal();
    }
    // Adds in the order given, so with paths from Bitmaps entry i has the colour ColourOf(i).
    static void AddAll(User& user, const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            user.Type(IDC_PICTURE_PATH, path);
            user.Click(IDC_ADD);
        }
    }
    // LB_GETCURSEL answers LB_ERR, which is -1, when no entry is selected; the tests compare with
    // that number.
    static int Selection(User& user) {
        const HWND list = user.Control(IDC_FILE_LIST);
        return user.Run([&] { return int(SendMessage(list, LB_GETCURSEL, 0, 0)); });
    }
    // Drops the top byte, which is no part of the colour. An expected value has to be masked the
    // same way before it is compared.
    static Pixel At(User& user, int x, int y) { return user.Pixels(IDC_PICTURE_FRAME).PixelAt(x, y) & 0xFFFFFFu; }
    // Dark ink on the counter's light box, near the frame's bottom right corner.
    static bool CounterShows(User& user) {
        const platform::gdi::Surface frame = user.Pixels(IDC_PICTURE_FRAME);
        // Both have to turn up in the corner of 40 by 20 pixels: an empty box is no counter, and
        // neither is black without the box.
        bool ink = false, box = false;
        for (int y = frame.Height() - 20; y < frame.Height(); ++y)
            for (int x = frame.Width() - 40; x < frame.Width(); ++x) {
                const Pixel p = frame.PixelAt(x, y) & 0xFFFFFFu;
                ink = ink || p == 0;
                box = box || p == 0xFFFFE0u;
            }
        return ink && box;
    }

    TestScreen screen;
    TempDir dir;
};

// A key on the list and the entry in view after it (-1: none selected).
struct Press {
    UINT key;
    int shown;
    bool running;
};

TEST_F(Preview, SpaceAndTheArrowsOnTheListShowTheseEntries) {
    const std::vector<Press> presses = {
        {VK_RIGHT, 1, false}, {VK_RIGHT, 2, false}, {VK_RIGHT, 0, false},  // round past the end
        {VK_LEFT, 2, false},  {VK_LEFT, 1, false},  {VK_SPACE, 1, true},   // starts: nothing moves until the tick
        {VK_RIGHT, 1, true},  {VK_LEFT, 1, true},                          // no stepping while it runs
        {VK_SPACE, 1, false}, {VK_LEFT, 0, false},  {VK_LEFT, 2, false},
    };
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        AddAll(user, paths);
        user.Click(IDC_FILE_LIST);
        // Adding selects nothing, yet the preview's place is already 0, so the first VK_RIGHT goes
        // to entry 1 and not to entry 0.
        EXPECT_EQ(Selection(user), -1);
        for (std::size_t i = 0; i < presses.size(); ++i) {
            const Press& press = presses[i];
            // The virtual clock is not advanced in this test, so no tick comes while the preview
            // runs: a selection that moved then would have been moved by the key.
            user.Press(press.key);
            EXPECT_EQ(Selection(user), press.shown) << "press " << i;
            EXPECT_EQ(g_PreviewRunning, press.running) << "press " << i;
            if (!press.running) {
                EXPECT_EQ(At(user, kCentreX, kCentreY), ColourOf(press.shown) & 0xFFFFFFu) << "press " << i;
            }
        }
        EXPECT_EQ(user.Text(IDC_PREVIEW), "Preview");
        user.Click(IDCANCEL);
    });
}

TEST_F(Preview, SpaceStartsAndStopsAsThePreviewButtonDoes) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        AddAll(user, paths);
        user.Click(IDC_FILE_LIST);
        user.Press(VK_SPACE);
        EXPECT_EQ(user.Text(IDC_PREVIEW), "Stop Preview");
        // One interval at the default ten frames a second, so exactly one tick: from entry 0 to
        // entry 1.
        user.Advance(100);
        EXPECT_EQ(Selection(user), 1);
        user.Press(VK_SPACE);
        EXPECT_EQ(user.Text(IDC_PREVIEW), "Preview");
        // Time for ten more ticks. A preview still running would go from entry 1 to (1 + 10) % 3 =
        // 2, so the unchanged selection shows that the timer has stopped.
        user.Advance(1000);
        EXPECT_EQ(Selection(user), 1);
        user.Click(IDCANCEL);
    });
}

TEST_F(Preview, EachSpeedStepsAtItsIntervalOnTheTimersClock) {
    const std::vector<std::string> paths = Bitmaps(2);
    for (const int speed : kPreviewSpeeds) {
        // The place outlives each editor and stands on 1 after three steps through two entries.
        // Without this reset the next speed would begin on the wrong entry.
        g_PreviewIndex = 0;
        g_PreviewChoices.framesPerSecond = speed;
        const UINT interval = PreviewIntervalMs(speed);
        Run([&](User& user) {
            AddAll(user, paths);
            user.Click(IDC_PREVIEW);
            for (int step = 1; step <= 3; ++step) {
                // Takes the tick from both sides: at ten frames a second nothing may move after 99
                // ms, and the step has to come with the hundredth. A timer that is early or late
                // by one millisecond fails.
                user.Advance(interval - 1);
                EXPECT_EQ(g_PreviewIndex, (step - 1) % 2) << speed << " frames a second, step " << step;
                user.Advance(1);
                EXPECT_EQ(g_PreviewIndex, step % 2) << speed << " frames a second, step " << step;
            }
            user.Click(IDC_PREVIEW);
            user.Click(IDCANCEL);
        });
    }
}

// The id of the item of that text in a submenu of the open popup menu.
UINT ItemOf(User& user, const std::string& submenu, const std::string& text) {
    // An empty submenu name stands for the menu's top level, where "Pin this frame" is found.
    for (const platform::win::MenuItem& item : user.PopupMenu(submenu))
        if (item.text == text) return item.id;
    // An ASSERT cannot be used in a function that returns a value. The 0 returned dismisses the
    // menu when passed to ChooseFromPopupMenu, so the script can go on after the failure.
    ADD_FAILURE() << submenu << " has no item " << text;
    return 0;
}

// The texts of a submenu's items, the checked one marked with '*'.
std::vector<std::string> Items(User& user, const std::string& submenu) {
    // Separators are kept and appear as empty texts, like the one between "3 frames" and "Tinted",
    // so the grouping is checked along with the items.
    std::vector<std::string> texts;
    for (const platform::win::MenuItem& item : user.PopupMenu(submenu))
        texts.push_back(item.text + ((item.flags & MF_CHECKED) ? "*" : ""));
    return texts;
}

TEST_F(Preview, TheFramesMenuOffersTheChoicesWithTheCurrentOnesChecked) {
    Run([&](User& user) {
        // The list is still empty: the menu opens without an entry in view.
        user.RightClickOn(IDC_PICTURE_FRAME);
        ASSERT_TRUE(user.PopupMenuOpen());
        std::vector<std::string> titles;
        for (const platform::win::MenuItem& item : user.PopupMenu())
            if (!(item.flags & MF_SEPARATOR)) titles.push_back(item.text);
        EXPECT_EQ(titles, (std::vector<std::string>{"Speed", "Zoom", "Background", "Play", "Onion skin",
                                                    "Pin this frame", "Export animation..."}));
        EXPECT_EQ(Items(user, "Onion skin"),
                  (std::vector<std::string>{"Off*", "1 frame", "2 frames", "3 frames", "", "Tinted", "While playing"}));
        EXPECT_EQ(Items(user, "Play"), (std::vector<std::string>{"Loop*", "Ping-pong", "Once"}));
        EXPECT_EQ(Items(user, "Speed"),
                  (std::vector<std::string>{"5 frames a second", "8 frames a second", "10 frames a second*",
                                            "12 frames a second", "15 frames a second", "24 frames a second",
                                            "30 frames a second"}));
        EXPECT_EQ(Items(user, "Zoom"), (std::vector<std::string>{"1\u00d7*", "2\u00d7", "4\u00d7", "8\u00d7", "Fit"}));
        EXPECT_EQ(Items(user, "Background"),
                  (std::vector<std::string>{"Dialog colour*", "Checkerboard", "Black as transparent"}));
        user.ChooseFromPopupMenu(ItemOf(user, "Background", "Black as transparent"));
        EXPECT_FALSE(user.PopupMenuOpen());
        EXPECT_EQ(g_PreviewChoices.background, PreviewBackground::BlackAsTransparent);
        // Dismissed: nothing changes.
        user.RightClickOn(IDC_PICTURE_FRAME);
        // The menu is built anew each time it opens, and its mark has moved to the choice just
        // made.
        EXPECT_EQ(Items(user, "Background")[2], "Black as transparent*");
        // An id of 0 closes the menu without a choice.
        user.ChooseFromPopupMenu(0);
        EXPECT_EQ(g_PreviewChoices.background, PreviewBackground::BlackAsTransparent);
        user.Click(IDCANCEL);
    });
    // The choices outlive the editor.
    EXPECT_EQ(g_PreviewChoices.background, PreviewBackground::BlackAsTransparent);
}

TEST_F(Preview, PingPongTurnsAtTheEndsAndOnceStopsOnTheLastUntilSpaceStartsItAgain) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        AddAll(user, paths);
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(ItemOf(user, "Play", "Ping-pong"));
        user.Click(IDC_FILE_LIST);
        user.Press(VK_SPACE);
        std::string shown;
        // From entry 0 six ticks go 1, 2, back over 1 to 0, then 1 and 2. Each end is shown once
        // at its turn, and the run halts on the last entry, which the part with Once starts from.
        for (int tick = 0; tick < 6; ++tick) {
            user.Advance(kPreviewIntervalMs);
            shown += char('0' + Selection(user));
        }
        EXPECT_EQ(shown, "121012");
        user.Press(VK_SPACE);
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(ItemOf(user, "Play", "Once"));
        user.Click(IDC_FILE_LIST);
        user.Press(VK_SPACE);
        user.Advance(kPreviewIntervalMs);
        EXPECT_EQ(Selection(user), 0);  // after the last entry, the first
        user.Advance(kPreviewIntervalMs);
        user.Advance(kPreviewIntervalMs);
        EXPECT_EQ(Selection(user), 2);
        EXPECT_EQ(user.Text(IDC_PREVIEW), "Preview");
        // Ten intervals without a tick. Had it run on round the list, it would stand on (2 + 10) %
        // 3 = 0.
        user.Advance(10 * kPreviewIntervalMs);
        EXPECT_EQ(Selection(user), 2);
        user.Press(VK_SPACE);
        user.Advance(kPreviewIntervalMs);
        EXPECT_EQ(Selection(user), 0);
        // Entry 0 is not the last of the three, so this second run is still under way when the
        // editor is closed.
        EXPECT_EQ(user.Text(IDC_PREVIEW), "Stop Preview");
        user.Click(IDCANCEL);
    });
}

// Onion skin ------------------------------------------------------------------

// The entries are solid colours A (40, 90, 220), B (70, 90, 200), C (100, 90, 180),
// D (130, 90, 160), E (160, 90, 140); a neighbour one away is laid at 102/255
// (40 %), two away at 51/255, the pinned one at 77/255, each rounded.
struct OnionCase {
    const char* name;
    int frames;
    bool tinted;
    PreviewZoom zoom;
    PreviewBackground background;
    int shown;       // the entry stepped to
    Pixel expected;  // at the frame's centre
    friend void PrintTo(const OnionCase& c, std::ostream* out) { *out << c.name; }
};

class OnionSkin : public Preview, public ::testing::WithParamInterface<OnionCase> {};

TEST_P(OnionSkin, LaysTheNeighboursOverTheFrameShownAtTheirOpacity) {
    const OnionCase& c = GetParam();
    // Set before Run, as the editor takes the choices from the program-wide state when it draws.
    g_PreviewChoices.onionFrames = c.frames;
    g_PreviewChoices.onionTinted = c.tinted;
    g_PreviewChoices.zoom = c.zoom;
    g_PreviewChoices.background = c.background;
    const std::vector<std::string> paths = Bitmaps(5);
    Run([&](User& user) {
        AddAll(user, paths);
        // Selects the entry before the one wanted and steps onto it, so the pixel comes from a
        // step as the user makes it. A case's shown therefore has to be at least 1.
        user.SelectEntry(IDC_FILE_LIST, c.shown - 1);
        user.Press(VK_RIGHT);
        EXPECT_EQ(At(user, kCentreX, kCentreY), c.expected);
        user.Click(IDCANCEL);
    });
}

// OneEachSide shows B. A goes on first: red 70 × 0.6 + 40 × 0.4 = 58, blue 208. C follows: 58 ×
// 0.6 + 100 × 0.4 = 74.8, so 75, and blue 196.8, so 197. With two each side the order is A, E, B,
// D, taking red from 100 through 88, 102 and 89 to 105. The tinted row fits neighbours mixed half
// and half with pure red or pure green. Another order of layers would give other numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, OnionSkin,
    ::testing::Values(OnionCase{"OffShowsTheFrameAlone", 0, false, PreviewZoom::One, PreviewBackground::DialogColour, 1,
                                ColourOf(1) & 0xFFFFFFu},
                      OnionCase{"OneEachSide", 1, false, PreviewZoom::One, PreviewBackground::DialogColour, 1,
                                MakePixel(75, 90, 197) & 0xFFFFFFu},
                      OnionCase{"TintedBeforeRedAfterGreen", 1, true, PreviewZoom::One, PreviewBackground::DialogColour,
                                1, MakePixel(81, 112, 134) & 0xFFFFFFu},
                      OnionCase{"TwoEachSideFarthestFirst", 2, false, PreviewZoom::One, PreviewBackground::DialogColour,
                                2, MakePixel(105, 90, 176) & 0xFFFFFFu},
                      OnionCase{"AtEightTimesOnTheCheckerboard", 2, false, PreviewZoom::Eight,
                                PreviewBackground::Checkerboard, 2, MakePixel(105, 90, 176) & 0xFFFFFFu},
                      OnionCase{"AtFitBlackAsTransparent", 1, false, PreviewZoom::Fit,
                                PreviewBackground::BlackAsTransparent, 1, MakePixel(75, 90, 197) & 0xFFFFFFu}));

TEST_F(Preview, APinnedFrameLiesUnderEveryOtherUntilUnpinnedAndTheOnionSkinShowsWhilePlayingIfChosen) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        AddAll(user, paths);
        user.SelectEntry(IDC_FILE_LIST, 0);
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(ItemOf(user, "", "Pin this frame"));
        EXPECT_EQ(At(user, kCentreX, kCentreY), ColourOf(0) & 0xFFFFFFu);  // not over itself
        user.SelectEntry(IDC_FILE_LIST, 2);
        // C with the pinned A at 77/255: red 100 × 178/255 + 40 × 77/255 = 81.9, so 82, and blue
        // 192.1, so 192.
        EXPECT_EQ(At(user, kCentreX, kCentreY), MakePixel(82, 90, 192) & 0xFFFFFFu);
        // It stays with its entry when the list changes.
        user.Press(VK_UP, platform::screen::kCtrl);
        user.SelectEntry(IDC_FILE_LIST, 2);
        // Still not B's plain colour, so a pinned frame lies over it.
        EXPECT_NE(At(user, kCentreX, kCentreY), ColourOf(1) & 0xFFFFFFu);
        user.RightClickOn(IDC_PICTURE_FRAME);
        // The menu counts frames from 1, so the pinned entry 0 is called frame 1.
        user.ChooseFromPopupMenu(ItemOf(user, "", "Unpin frame 1"));
        EXPECT_EQ(At(user, kCentreX, kCentreY), ColourOf(1) & 0xFFFFFFu);

        // One each side: not while playing, unless chosen.
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(ItemOf(user, "Onion skin", "1 frame"));
        // Puts the place back on A, so that the ticks counted below start from a known entry.
        user.Run([] { g_PreviewIndex = 0; });
        user.Click(IDC_PREVIEW);
        user.Advance(kPreviewIntervalMs);  // to C, of the list A C B now
        EXPECT_EQ(At(user, kCentreX, kCentreY), ColourOf(2) & 0xFFFFFFu);
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(ItemOf(user, "Onion skin", "While playing"));
        // Two ticks, from C to B and round to A. Red is 40 × 0.6 + 70 × 0.4 = 52 with B laid on,
        // then 52 × 0.6 + 100 × 0.4 = 71.2 with C, so 71.
        user.Advance(2 * kPreviewIntervalMs);  // to A, with B before it round the end and C after it
        EXPECT_EQ(At(user, kCentreX, kCentreY), MakePixel(71, 90, 199) & 0xFFFFFFu);
        user.Click(IDCANCEL);
    });
}

TEST_F(Preview, ASpeedChosenWhileRunningTakesTheNewInterval) {
    const std::vector<std::string> paths = Bitmaps(2);
    Run([&](User& user) {
        AddAll(user, paths);
        user.Click(IDC_PREVIEW);
        user.Advance(100);
        // An ASSERT, since the steps below count from entry 1; on failure it leaves the script
        // here.
        ASSERT_EQ(g_PreviewIndex, 1);
        user.Click(IDC_FILE_LIST);
        user.Press(VK_APPS);  // the menu key on the list opens the frame's menu
        user.ChooseFromPopupMenu(ItemOf(user, "Speed", "30 frames a second"));
        // 1000 / 30 is 33 ms, rounded down. Nothing may move at 32, and the step has to come with
        // the next millisecond, counted from the choice and not from the old interval of 100.
        user.Advance(32);
        EXPECT_EQ(g_PreviewIndex, 1);
        user.Advance(1);
        EXPECT_EQ(g_PreviewIndex, 0);
        user.Click(IDC_PREVIEW);
        user.Click(IDCANCEL);
    });
}

TEST_F(Preview, ACheckerboardChosenFromTheMenuRedrawsTheEntryInView) {
    const std::vector<std::string> paths = Bitmaps(1);
    Run([&](User& user) {
        AddAll(user, paths);
        user.SelectEntry(IDC_FILE_LIST, 0);
        // The plain dialog colour, at a point well clear of the small picture in the middle.
        EXPECT_EQ(At(user, 20, 20), Pixel(0xC0C0C0));
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(ItemOf(user, "Background", "Checkerboard"));
        EXPECT_EQ(At(user, 20, 20), Pixel(0xFFFFFF));  // (20 / 8 + 20 / 8) is even: a light square
        // 20 / 8 + 30 / 8 = 2 + 3 = 5 is odd: a dark square. The squares are 8 pixels wide and
        // counted from the frame's corner.
        EXPECT_EQ(At(user, 20, 30), Pixel(0xCCCCCC));
        EXPECT_EQ(At(user, kCentreX, kCentreY), ColourOf(0) & 0xFFFFFFu);
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(ItemOf(user, "Zoom", "Fit"));
        // 4 × 4 fits the area 55 times down: 220 × 220 from 166 - 110 across.
        EXPECT_EQ(At(user, 56, kCentreY), ColourOf(0) & 0xFFFFFFu);
        EXPECT_EQ(At(user, 55, kCentreY), Pixel(0xFFFFFF));  // (55 / 8 + 119 / 8) is even: a light square
        user.Click(IDCANCEL);
    });
}

TEST_F(Preview, PlusAndMinusZoomTheEntryInView) {
    const std::vector<std::string> paths = Bitmaps(1);
    Run([&](User& user) {
        AddAll(user, paths);
        user.SelectEntry(IDC_FILE_LIST, 0);
        const Pixel colour = ColourOf(0) & 0xFFFFFFu;
        // 4 × 4 at 1× spans 164..167; at 2× 162..169; at 4× 158..173.
        EXPECT_EQ(At(user, kCentreX - 3, kCentreY), Pixel(0xC0C0C0));
        user.Press(VK_OEM_PLUS);
        EXPECT_EQ(g_PreviewChoices.zoom, PreviewZoom::Two);
        // Columns 162 and 161 are the two sides of the picture's left edge at 2×, so a width off
        // by one pixel fails one of the two checks.
        EXPECT_EQ(At(user, kCentreX - 4, kCentreY), colour);
        EXPECT_EQ(At(user, kCentreX - 5, kCentreY), Pixel(0xC0C0C0));
        // The plus on the number pad does the same as the one on the main keys. At 4× the left
        // edge is 166 - 8 = 158.
        user.Press(VK_ADD);
        EXPECT_EQ(At(user, kCentreX - 8, kCentreY), colour);
        // Two steps down, one with each minus key: from 4× to 2× and back to 1×.
        user.Press(VK_SUBTRACT);
        user.Press(VK_OEM_MINUS);
        EXPECT_EQ(g_PreviewChoices.zoom, PreviewZoom::One);
        EXPECT_EQ(At(user, kCentreX - 3, kCentreY), Pixel(0xC0C0C0));
        user.Click(IDCANCEL);
    });
}

// Zoomed, as at every zoom: a picture is read once while its file stays as
// it was, however often and at whatever zoom it is shown, and anew once the
// file changed.
TEST_F(Preview, APictureChangedOnDiskIsShownAsItIsNow) {
    std::vector<std::string> paths = Bitmaps(2);
    // B's pixels under A's name, written the way an export tool rewrites a file.
    const std::vector<std::uint8_t> second = ReadFileBytes(paths[1]);
    g_PreviewChoices.zoom = PreviewZoom::Two;
    FileOpens opens(paths[0]);
    Run([&](User& user) {
        AddAll(user, {paths[0]});
        // Take is called for its effect here: it clears the count, so that the next one covers the
        // first showing alone.
        opens.Take();  // its headers, read as it is added
        user.SelectEntry(IDC_FILE_LIST, 0);
        EXPECT_EQ(At(user, kCentreX, kCentreY), ColourOf(0) & 0xFFFFFFu);
        EXPECT_GT(opens.Take(), 0u);
        user.SelectEntry(IDC_FILE_LIST, 0);
        EXPECT_EQ(At(user, kCentreX, kCentreY), ColourOf(0) & 0xFFFFFFu);  // again, as it was
        user.Press(VK_OEM_PLUS);
        const HWND editor = user.Dialog();
        // Sends the timer's message by hand, so one step is taken without starting the preview. In
        // a list of one entry the step comes back to the same picture.
        user.Run([&] { SendMessage(editor, WM_TIMER, kPreviewTimer, 0); });
        // Column 161 is background at 2×, where the picture begins at 162, but lies inside it at
        // 4×. The colour therefore proves the new zoom as well as the picture.
        EXPECT_EQ(At(user, kCentreX - 5, kCentreY), ColourOf(0) & 0xFFFFFFu);  // at 4× now
        EXPECT_EQ(opens.Take(), 0u) << "shown again, at another zoom and by a step, it was read again";
        WriteFileBytes(paths[0], second);
        // Two writes in quick succession can get the same time from a coarse file clock. Moving it
        // on by a second makes the change visible whatever the clock's resolution.
        std::filesystem::last_write_time(paths[0],
                                         std::filesystem::last_write_time(paths[0]) + std::chrono::seconds(1));
        // Clears the count again, so that opens made by the test's own rewriting are not taken for
        // the editor's.
        opens.Take();
        user.SelectEntry(IDC_FILE_LIST, 0);
        EXPECT_EQ(At(user, kCentreX, kCentreY), ColourOf(1) & 0xFFFFFFu);
        EXPECT_GT(opens.Take(), 0u);
        std::filesystem::remove(paths[0]);
        user.SelectEntry(IDC_FILE_LIST, 0);
        // A picture read earlier may not stand in for a file that is gone: the frame shows its
        // background.
        EXPECT_EQ(At(user, kCentreX, kCentreY), Pixel(0xC0C0C0));  // gone: nothing to show
        user.Click(IDCANCEL);
    });
}

// A picture file of each layout at 4×: every shown pixel is the picture's
// pixel under it, its colour telling its place.
TEST_F(Preview, EveryKindOfPictureFileZoomsPixelForPixel) {
    constexpr int kWidth = 30, kHeight = 20;
    // At most 8 × 29 = 232 for red and 10 × 19 = 190 for green, so nothing wraps and each place in
    // the picture has a colour of its own.
    auto colour = [](int x, int y) { return MakePixel(BYTE(8 * x), BYTE(10 * y), 77); };
    std::vector<std::string> paths;
    // The sign of a bitmap's height tells its row order: positive is stored from the bottom up,
    // negative from the top down.
    for (const int height : {kHeight, -kHeight}) {
        Bitmap24Fixture fixture;
        fixture.width = kWidth;
        fixture.height = height;
        // Takes the row as stored. For the bottom-up file row 0 is the lowest line, y = 20 - 1 - 0
        // = 19, so both files hold the same picture.
        fixture.pixel = [&, height](int x, int row) {
            const Pixel p = colour(x, height < 0 ? row : kHeight - 1 - row);
            return std::array<std::uint8_t, 3>{platform::gdi::Blue(p), platform::gdi::Green(p), platform::gdi::Red(p)};
        };
        paths.push_back(dir / (height < 0 ? "top-down.bmp" : "bottom-up.bmp"));
        WriteFileBytes(paths.back(), BuildBitmap24(fixture));
    }
    PngRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    // The samples go row by row from the top, three to a pixel, with red first where the bitmaps
    // have blue.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            recipe.samples.insert(recipe.samples.end(), {std::uint16_t(8 * x), std::uint16_t(10 * y), 77});
    paths.push_back(dir / "picture.png");
    WriteFileBytes(paths.back(), BuildPng(recipe));
    g_PreviewChoices.zoom = PreviewZoom::Four;
    Run([&](User& user) {
        AddAll(user, paths);
        for (int entry = 0; entry < int(paths.size()); ++entry) {
            user.SelectEntry(IDC_FILE_LIST, entry);
            const platform::gdi::Surface pixels = user.Pixels(IDC_PICTURE_FRAME);
            // Half the shown size of 120 × 80 off the centre: the picture begins at 106 across and
            // 79 down.
            const int left = kCentreX - 2 * kWidth, top = kCentreY - 2 * kHeight;
            // Goes two pixels beyond the picture on each side, so that one drawn too large or out
            // of place is caught by the background.
            for (int y = top - 2; y < top + 4 * kHeight + 2; ++y)
                for (int x = left - 2; x < left + 4 * kWidth + 2; ++x) {
                    const bool inside = x >= left && y >= top && x < left + 4 * kWidth && y < top + 4 * kHeight;
                    // Whole division gives four columns to each picture column: 106 to 109 show
                    // column 0, 110 to 113 column 1.
                    const Pixel expected = inside ? colour((x - left) / 4, (y - top) / 4) : Pixel(0xC0C0C0);
                    // An ASSERT ends the script at the first wrong pixel, instead of reporting up
                    // to 124 × 84 of them for one picture.
                    ASSERT_EQ(pixels.PixelAt(x, y) & 0xFFFFFFu, expected & 0xFFFFFFu)
                        << paths[std::size_t(entry)] << " at " << x << ", " << y;
                }
        }
        user.Click(IDCANCEL);
    });
}

TEST_F(Preview, StepsAndClicksShowTheCounterInTheFramesCorner) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        AddAll(user, paths);
        // Adding pictures brings none into view, so there is nothing to count yet.
        EXPECT_FALSE(CounterShows(user));
        user.SelectEntry(IDC_FILE_LIST, 1);
        EXPECT_TRUE(CounterShows(user));
        const platform::gdi::Surface clicked = user.Pixels(IDC_PICTURE_FRAME);
        user.Press(VK_RIGHT);
        EXPECT_TRUE(CounterShows(user));
        // "3 / 3" is not "2 / 3".
        const platform::gdi::Surface stepped = user.Pixels(IDC_PICTURE_FRAME);
        EXPECT_FALSE(std::ranges::equal(clicked.Pixels(), stepped.Pixels()));
        user.Click(IDCANCEL);
    });
}

// A choice from the frame's menu and a zoom key redraw the entry in view,
// and its counter with it.
TEST_F(Preview, TheCounterStaysThroughAMenuChoiceAndAZoomKey) {
    const std::vector<std::string> paths = Bitmaps(2);
    Run([&](User& user) {
        AddAll(user, paths);
        user.SelectEntry(IDC_FILE_LIST, 1);
        // The checks below are about the counter staying, which means something only if it was
        // there to begin with.
        ASSERT_TRUE(CounterShows(user));
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(ItemOf(user, "Background", "Checkerboard"));
        // The checkerboard's two shades are neither the black nor the box colour that CounterShows
        // looks for, so the new background cannot pass for a counter.
        EXPECT_TRUE(CounterShows(user)) << "after a background";
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(ItemOf(user, "Onion skin", "1 frame"));
        EXPECT_TRUE(CounterShows(user)) << "after the onion skin";
        // At 2× the picture is 8 pixels wide in the middle of the frame, far from the corner that
        // is searched.
        user.Press(VK_OEM_PLUS);
        EXPECT_TRUE(CounterShows(user)) << "after a zoom key";
        user.Click(IDCANCEL);
    });
}

}  // namespace
