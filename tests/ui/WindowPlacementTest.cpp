// A resizable dialog opens where it was left in the run before: its place,
// its size, and maximised if it was, through the settings file.
#include "ui/WindowPlacement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/mfc.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "support/LayoutChecks.h"
#include "support/TempDir.h"
#include "ui/Settings.h"

namespace {

using platform::screen::HeadlessScreen;
using platform::screen::User;
using platform::win::ControlKind;
using platform::win::ControlTemplate;

constexpr int kPlaced = 1;
constexpr ControlTemplate kControls[] = {
    {IDCANCEL, ControlKind::PushButton, "Close", 10, 10, 50, 14, WS_TABSTOP},
};
// At (15, 16) pixels, 150 x 65.
constexpr platform::win::DialogTemplate kDialogs[] = {
    {kPlaced, "Placed", 10, 10, 100, 40, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX, 0,
     kControls},
};
constexpr platform::win::ResourceModule kResources{kDialogs, {}, {}};
// The template's units come out as 1.5 pixels across and 13 / 8 down: 10 becomes 15 and 16, 100
// becomes 150, 40 becomes 65. The right and bottom edges are then 15 + 150 = 165 and 16 + 65 = 81.
constexpr RECT kOpened{15, 16, 165, 81};

// Restores its placement as it opens and keeps it as it closes. Both calls must use the same name,
// which is also the prefix of the keys in the settings file, as in "placed.x".
class PlacedDialog : public CDialog {
public:
    PlacedDialog() : CDialog(kPlaced) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        RestoreWindowPlacement(m_hWnd, "placed");
        return TRUE;
    }
    void OnCancel() override {
        // Kept before the base class ends the dialog, while the window is still up to be measured.
        KeepWindowPlacement(m_hWnd, "placed");
        CDialog::OnCancel();
    }
};

struct Opened {
    // The place when not maximised, which a maximised window remembers as well.
    RECT normal{};
    bool maximized = false;
};

// One run of the program: the dialog opened with the settings file as it
// is, the user's steps, closed, the settings saved. Where it opened.
Opened RunOnce(const std::string& settings, const std::function<void(User&)>& steps) {
    platform::win::UseResources(kResources);
    // Has to come before DoModal, since the dialog looks up its placement while it opens.
    ui::KeepProgramSettingsIn(settings);
    HeadlessScreen screen;
    PlacedDialog dialog;
    Opened opened;
    // Set up before DoModal, which blocks until the script's last click closes the dialog.
    screen.Script([&](User& user) {
        // Read before the steps are taken, so this is where the dialog opened and not where the
        // user left it.
        opened = user.Run([&] {
            WINDOWPLACEMENT placement{};
            // GetWindowPlacement needs the length filled in beforehand.
            placement.length = sizeof placement;
            GetWindowPlacement(dialog.m_hWnd, &placement);
            return Opened{placement.rcNormalPosition, IsZoomed(dialog.m_hWnd) != FALSE};
        });
        steps(user);
        user.Click(IDCANCEL);
    });
    dialog.DoModal();
    // Closing the dialog changes the settings in memory; this writes them to the file for the next
    // run to find.
    ui::ProgramSettings().Save();
    // Lets go of this run's file, so that the next run has to read it again.
    ui::KeepProgramSettingsIn("");
    return opened;
}

void WriteText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(WindowPlacement, ADialogOpensWhereItWasLeft) {
    const struct {
        const char* name;
        std::function<void(User&)> steps;
        RECT normal;
        bool maximized;
    } cases[] = {
        {"left alone", [](User&) {}, kOpened, false},
        {"moved and resized",
         [](User& user) {
             // The right and bottom edges expected are 300 + 400 = 700 and 200 + 250 = 450.
             user.Move(300, 200);
             user.Resize(400, 250);
         },
         {300, 200, 700, 450},
         false},
        // Its size before is the one it goes back to when restored.
        {"resized, then maximised",
         [](User& user) {
             user.Move(40, 50);
             user.Resize(400, 250);
             user.Maximize();
         },
         {40, 50, 440, 300},
         true},
        // With no window manager, the system menu is the way to both.
        {"maximised from its system menu",
         [](User& user) {
             // The dialog was not moved, so the normal place kept with the maximised state is
             // still the template's.
             user.RightClick();
             user.ChooseFromSystemMenu(SC_MAXIMIZE);
         },
         kOpened, true},
        {"maximised, then restored from its system menu",
         [](User& user) {
             // Ends as it began: the maximised state must not stick once the window has been
             // restored.
             user.Maximize();
             user.RightClick();
             user.ChooseFromSystemMenu(SC_RESTORE);
         },
         kOpened, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string settings = dir / "settings.ini";
        // The first run finds no settings file and takes the steps; the second takes none and
        // tells where the dialog opened. The file is what carries the placement from one to the
        // other.
        const Opened first = RunOnce(settings, c.steps);
        EXPECT_EQ(DescribeRect(first.normal), DescribeRect(kOpened)) << "the first run opens at the template's place";
        EXPECT_FALSE(first.maximized);
        const Opened next = RunOnce(settings, [](User&) {});
        EXPECT_EQ(DescribeRect(next.normal), DescribeRect(c.normal));
        EXPECT_EQ(next.maximized, c.maximized);
    }
}

TEST(WindowPlacement, APlaceOnNoScreenOrNoneKeptOpensWhereItWould) {
    // A place off the screen is dropped but its size is kept: 15 + 300 = 315 and 16 + 200 = 216.
    // One partly on the screen stands, even though 900 + 300 = 1200 runs past the edge at 1024. A
    // size below the template's 150 x 65 is raised to it, so (20, 30) ends at (170, 95). The
    // maximised state needs no place or size beside it, and values that do not read count as
    // missing.
    const struct {
        const char* name;
        const char* file;
        RECT normal;
        bool maximized;
    } cases[] = {
        {"right of every screen",
         "placed.x = 5000\nplaced.y = 100\nplaced.width = 300\nplaced.height = 200\n",
         {15, 16, 315, 216},
         false},
        {"above every screen",
         "placed.x = 10\nplaced.y = -900\nplaced.width = 300\nplaced.height = 200\n",
         {15, 16, 315, 216},
         false},
        {"partly on the screen (1024 x 768)",
         "placed.x = 900\nplaced.y = 700\nplaced.width = 300\nplaced.height = 200\n",
         {900, 700, 1200, 900},
         false},
        {"a size kept alone, as earlier runs did",
         "placed.width = 300\nplaced.height = 200\n",
         {15, 16, 315, 216},
         false},
        {"smaller than its template",
         "placed.x = 20\nplaced.y = 30\nplaced.width = 10\nplaced.height = 10\n",
         {20, 30, 170, 95},
         false},
        {"maximised", "placed.maximized = true\n", kOpened, true},
        {"nothing that reads", "placed.x = left\nplaced.maximized = maybe\n", kOpened, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string settings = dir / "settings.ini";
        WriteText(settings, c.file);
        // No steps are needed, as the file written above stands in for an earlier run.
        const Opened opened = RunOnce(settings, [](User&) {});
        EXPECT_EQ(DescribeRect(opened.normal), DescribeRect(c.normal));
        EXPECT_EQ(opened.maximized, c.maximized);
    }
}

}  // namespace
