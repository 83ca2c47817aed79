// The editor resized: at every size its controls keep clear of each other,
// the list and the picture frame take the room gained, the buttons keep
// their size, and the picture is drawn again in the middle of the frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor/KSCreator.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/ResourceModule.h"
#include "res/Resources.h"
#include "support/BitmapBuilder.h"
#include "support/LayoutChecks.h"
#include "support/TempDir.h"
#include "support/TestScreen.h"
#include "ui/Settings.h"

namespace {

using platform::screen::User;
using platform::win::FindWindow;

// A copy of the dialog's measures at one moment, in pixels. It holds values only, so the tests can
// compare several of them after the dialog has closed.
struct Sizes {
    std::map<int, SIZE> controls;  // by id
    SIZE client{};
    std::string fault;
};

// Measures through user.Run, with the controls found as children of the dialog's window. Sizes are
// keyed by id, and positions are not kept, so overlaps show only in the fault, which the tests
// expect to be an empty string.
Sizes Measure(User& user) {
    const HWND hwnd = user.Dialog();
    return user.Run([&] {
        Sizes sizes;
        const platform::win::Window* dialog = FindWindow(hwnd);
        sizes.client = {dialog->Width(), dialog->Height()};
        for (HWND child : dialog->children) {
            const platform::win::Window* control = FindWindow(child);
            // Controls without an id would all land on the one key and overwrite each other.
            if (control->id != platform::win::kNoId)
                sizes.controls[control->id] = {control->Width(), control->Height()};
        }
        sizes.fault = FirstLayoutFault(hwnd);
        return sizes;
    });
}

class EditorLayout : public ::testing::Test {
protected:
    // The preview's index and running flag are globals that outlast a test, so each test starts
    // them from the same state, with the resources in place before a dialog opens.
    void SetUp() override {
        platform::win::UseResources(res::VelmoraResources());
        g_PreviewIndex = 0;
        g_PreviewRunning = false;
    }
    TempDir dir;
    TestScreen screen;
};

TEST_F(EditorLayout, TheListAndTheFrameTakeTheRoomAtEverySize) {
    Bitmap24Fixture fixture;
    fixture.width = fixture.height = 4;
    // The bytes are stored blue, green, red, so this is the colour that MakePixel(20, 60, 200)
    // names further down. One colour throughout lets the check at the frame's middle do without
    // knowing the picture's exact place.
    fixture.pixel = [](int, int) { return std::array<std::uint8_t, 3>{200, 60, 20}; };
    const std::string picture = dir / "blue.bmp";
    WriteFileBytes(picture, BuildBitmap24(fixture));
    std::vector<Sizes> seen;
    // The script is handed over before DoModal, whose dialog it drives. It captures picture and
    // seen by reference, so both must live until DoModal returns, and its last click is what
    // closes the dialog.
    screen.Script([&](User& user) {
        user.Type(IDC_PICTURE_PATH, picture);
        user.Click(IDC_ADD);
        user.SelectEntry(IDC_FILE_LIST, 0);
        const SIZE opened = Measure(user).client;
        // Smaller than the template it opened at: held there.
        for (const SIZE size : {SIZE{opened.cx - 100, opened.cy - 50}, SIZE{opened.cx + 150, opened.cy + 90},
                                SIZE{opened.cx + 700, opened.cy + 500}}) {
            // The measures given are those of the client area, the same that Measure reports.
            user.Resize(size.cx, size.cy);
            seen.push_back(Measure(user));
            // The picture stands in the middle of the frame, wherever that now is.
            const platform::gdi::Surface frame = user.Pixels(IDC_PICTURE_FRAME);
            // The mask drops the top eight bits, so only the colour is compared.
            EXPECT_EQ(frame.PixelAt(frame.Width() / 2, frame.Height() / 2) & 0xFFFFFFu,
                      platform::gdi::MakePixel(20, 60, 200) & 0xFFFFFFu)
                << "at " << size.cx << " x " << size.cy;
        }
        user.Click(IDCANCEL);
    });
    CKSCreator editor(nullptr);
    editor.DoModal();
    // Stops the test here if the script did not run to its end, because seen[0] is read next.
    ASSERT_EQ(seen.size(), 3u);
    const Sizes& smallest = seen[0];
    for (const Sizes& sizes : seen) {
        EXPECT_EQ(sizes.fault, "") << "at " << sizes.client.cx << " x " << sizes.client.cy;
        for (const int button : {IDC_ADD, IDC_REMOVE, IDC_MAKE, IDC_PREVIEW, IDC_ABOUT, IDCANCEL, IDC_SELECT_OUTPUT}) {
            EXPECT_EQ(sizes.controls.at(button).cx, smallest.controls.at(button).cx) << "button " << button;
            EXPECT_EQ(sizes.controls.at(button).cy, smallest.controls.at(button).cy) << "button " << button;
        }
    }
    // The template's size is the least.
    EXPECT_EQ(smallest.client.cx, platform::win::DialogUnitsToPixelsX(321));
    EXPECT_EQ(smallest.client.cy, platform::win::DialogUnitsToPixelsY(222));
    // Entry 0 is the measure the others are compared with. The dialog opened at that least size,
    // so the gains are 150 by 90, then 700 by 500.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        const int gainedX = seen[i].client.cx - smallest.client.cx, gainedY = seen[i].client.cy - smallest.client.cy;
        const SIZE list = seen[i].controls.at(IDC_FILE_LIST), frame = seen[i].controls.at(IDC_PICTURE_FRAME);
        EXPECT_EQ(list.cy - smallest.controls.at(IDC_FILE_LIST).cy, gainedY);
        EXPECT_EQ(frame.cy - smallest.controls.at(IDC_PICTURE_FRAME).cy, gainedY);
        // Both controls take the whole gain in height but share the gain in width. Of 150 pixels
        // their two gains must add up to 149, 150 or 151, the one pixel being left for rounding.
        EXPECT_NEAR((list.cx - smallest.controls.at(IDC_FILE_LIST).cx) +
                        (frame.cx - smallest.controls.at(IDC_PICTURE_FRAME).cx),
                    gainedX, 1);
        // The sum alone would also hold if the frame took all of the width.
        EXPECT_GT(list.cx, smallest.controls.at(IDC_FILE_LIST).cx);
    }
}

// Runs the editor twice on one settings file: the first run is resized and closed, the second only
// measured.
TEST_F(EditorLayout, ItsSizeIsKeptForTheNextRun) {
    const std::string kept = dir / "settings.ini";
    ui::KeepProgramSettingsIn(kept);
    Sizes opened, grown, reopened;
    screen.Script([&](User& user) {
        opened = Measure(user);
        // Larger than the opening size both ways, so the least size cannot hide a size that was
        // not kept.
        user.Resize(opened.client.cx + 200, opened.client.cy + 120);
        grown = Measure(user);
        user.Click(IDCANCEL);
    });
    CKSCreator(nullptr).DoModal();
    // A later run reads the file afresh: the editor wrote it as it closed.
    ui::KeepProgramSettingsIn(kept);
    screen.Script([&](User& user) {
        reopened = Measure(user);
        user.Click(IDCANCEL);
    });
    CKSCreator(nullptr).DoModal();
    // The path is a setting of the whole program, and the one set above names a file in this
    // test's own directory, so it must not stay in force for later tests.
    ui::KeepProgramSettingsIn("");
    EXPECT_EQ(reopened.client.cx, opened.client.cx + 200);
    EXPECT_EQ(reopened.client.cy, opened.client.cy + 120);
    // The client size could come back while the controls still stood as the template places them.
    // The list's height shows that they were laid out anew.
    EXPECT_EQ(reopened.controls.at(IDC_FILE_LIST).cy, grown.controls.at(IDC_FILE_LIST).cy) << "laid out at that size";
    EXPECT_EQ(reopened.fault, "");
}

}  // namespace
