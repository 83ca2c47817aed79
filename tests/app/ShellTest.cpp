// The application shell on the headless screen: start-up, the model
// dialog's system menu, icon and minimised painting, the small dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Velmora.h"
#include "editor/AboutKS.h"
#include "model/AboutDlg.h"
#include "platform/gdi/Gdi.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/MessageLoop.h"
#include "res/Resources.h"
#include "res/Version.h"
#include "support/TestScreen.h"

namespace {

using platform::screen::User;

// Most tests here follow one pattern: Script is given the user's actions, then InitInstance shows
// the modal dialog and returns once those actions have closed it. Results gathered in captured
// variables are therefore checked after that call, and a script has to end by closing the dialog.
class Shell : public ::testing::Test {
protected:
    void SetUp() override { platform::win::UseResources(res::VelmoraResources()); }
    TestScreen screen;
};

TEST_F(Shell, TheModalDialogIsTemplate102WithItsIcon) {
    screen.Script([&](User& user) {
        const HWND dlg = user.Dialog();
        EXPECT_EQ(user.Caption(), "Velmora");
        user.Run([&] {
            RECT rect;
            GetClientRect(dlg, &rect);
            EXPECT_EQ(rect.right, 487);
            EXPECT_EQ(rect.bottom, 224);
            EXPECT_EQ(platform::win::FindWindow(dlg)->children.size(), 27u);  // Export stands beside Make
            const HICON icon = theApp.LoadIcon(IDR_MAINFRAME);
            // ASSERT returns only from this inner lambda, so the Escape below is still pressed and
            // the dialog still closes.
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(dlg, WM_GETICON, ICON_BIG, 0)), icon);
            EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(dlg, WM_GETICON, ICON_SMALL, 0)), icon);
        });
        user.Press(VK_ESCAPE);
    });
    // In MFC a false InitInstance ends the program instead of entering the main message loop,
    // which suits an application whose whole run is one modal dialog.
    EXPECT_FALSE(theApp.InitInstance());
}

TEST_F(Shell, TheSystemMenuEndsWithASeparatorAndTheAboutEntry) {
    screen.Script([&](User& user) {
        const auto items = user.SystemMenu();
        // Stops the script before the indexing below: with a single entry, size() - 2 would wrap
        // round to a huge index.
        ASSERT_GE(items.size(), 3u);
        const auto& separator = items[items.size() - 2];
        const auto& about = items.back();
        EXPECT_EQ(separator.flags, MF_SEPARATOR);
        EXPECT_EQ(separator.id, 0u);
        EXPECT_EQ(about.flags, MF_STRING);
        // 16 is 0x10: Windows uses the low four bits of a system command itself, so an
        // application's own entry needs an id with those bits clear.
        EXPECT_EQ(about.id, 16u);
        EXPECT_EQ(about.text, "&About Velmora...");

        user.RightClick();
        user.ChooseFromSystemMenu(16);
        EXPECT_EQ(user.Caption(), "About Velmora");
        user.Click(IDOK);
        EXPECT_EQ(user.Caption(), "Velmora") << "closing the About box returns to the model dialog";
        user.Press(VK_SPACE, platform::screen::kAlt);
        EXPECT_TRUE(user.SystemMenuOpen()) << "Alt+Space opens the system menu";
        user.Press(VK_ESCAPE);
    });
    EXPECT_FALSE(theApp.InitInstance());
}

// Windows may put anything in the low four bits of a WM_SYSCOMMAND id, so a command is known by
// its value masked with 0xFFF0. All of 16 to 31 are then the About entry: 31 is 0x1F, and 0x1F &
// 0xFFF0 is 0x10.
TEST_F(Shell, EverySystemCommandFrom16To31OpensTheAboutBox) {
    std::vector<UINT> opened;
    screen.Script([&](User& user) {
        const HWND dlg = user.Dialog();
        for (UINT command = 16; command <= 31; ++command) {
            user.Run([&] { SendMessage(dlg, WM_SYSCOMMAND, command, 0); });
            // Escape is pressed only when the About box is really up. Otherwise it would close the
            // model dialog, and the remaining commands would go to a window that is gone.
            if (user.Caption() == "About Velmora") {
                opened.push_back(command);
                user.Press(VK_ESCAPE);
            }
        }
        user.Press(VK_ESCAPE);
    });
    EXPECT_FALSE(theApp.InitInstance());
    std::vector<UINT> all;
    for (UINT command = 16; command <= 31; ++command) all.push_back(command);
    // Comparing the lists rather than a count shows in the failure message which commands did not
    // open the box.
    EXPECT_EQ(opened, all);
}

TEST_F(Shell, OtherSystemCommandsReachThePlatform) {
    bool minimized = false;
    std::vector<std::string> captions;
    screen.Script([&](User& user) {
        const HWND dlg = user.Dialog();
        // 15 and 32 are the nearest values on either side of the About range; masked with 0xFFF0
        // they give 0 and 0x20. The caption staying "Velmora" shows that no About box opened.
        for (UINT command : {15u, 32u, 0x30u}) {
            user.Run([&] { SendMessage(dlg, WM_SYSCOMMAND, command, 0); });
            captions.push_back(user.Caption());
        }
        user.Run([&] { SendMessage(dlg, WM_SYSCOMMAND, SC_MINIMIZE, 0); });
        // Read before SC_CLOSE is sent, while the window still exists to be asked.
        minimized = user.Run([&] { return IsIconic(dlg) != FALSE; });
        // This script presses no Escape: SC_CLOSE alone has to end the dialog, or InitInstance
        // would not return.
        user.Run([&] { SendMessage(dlg, WM_SYSCOMMAND, SC_CLOSE, 0); });
    });
    EXPECT_FALSE(theApp.InitInstance()) << "SC_CLOSE ends the dialog through the platform";
    EXPECT_EQ(captions, (std::vector<std::string>{"Velmora", "Velmora", "Velmora"}));
    EXPECT_TRUE(minimized);
}

// A window size and the place expected for the icon's top left pixel in it.
struct IconPosition {
    int width, height;
    int x, y;
};

// Paints the minimised dialog at several sizes and looks for the icon's pixels at the expected
// offset. For 100 by 40 the offset is 69 / 2 = 34 across and 9 / 2 = 4 down.
TEST_F(Shell, AMinimisedDialogDrawsItsIconCentred) {
    // (W - 32 + 1) / 2 with division toward zero: W = 30 gives 0, not -1.
    const IconPosition cases[] = {{32, 32, 0, 0}, {100, 40, 34, 4}, {30, 30, 0, 0}, {64, 100, 16, 34}};
    for (const IconPosition& c : cases) {
        // Declared outside the script because the picture is taken while the dialog is up and
        // examined after it has closed.
        platform::gdi::Surface drawn;
        screen.Script([&](User& user) {
            const HWND dlg = user.Dialog();
            user.Run([&] {
                MoveWindow(dlg, 0, 0, c.width, c.height, TRUE);
                ShowWindow(dlg, SW_MINIMIZE);
            });
            drawn = user.Pixels();
            user.Press(VK_ESCAPE);
        });
        EXPECT_FALSE(theApp.InitInstance());
        const platform::gdi::Icon* icon = platform::gdi::FindIcon(theApp.LoadIcon(IDR_MAINFRAME));
        ASSERT_NE(icon, nullptr);
        // The comparison below relies on the picture having kept the size given to MoveWindow
        // although the window is minimised.
        ASSERT_EQ(drawn.Width(), c.width);
        // The first wrong pixel ends both loops, so a misplaced icon gives one message instead of
        // up to 1024.
        std::string firstWrong;
        for (int y = 0; y < 32 && firstWrong.empty(); ++y)
            for (int x = 0; x < 32 && firstWrong.empty(); ++x) {
                const platform::gdi::Pixel want = icon->big.PixelAt(x, y);
                const int atX = c.x + x, atY = c.y + y;
                // A transparent icon pixel lets the background through, so it has no colour to
                // compare. In the 30 by 30 window the icon's last two rows and columns fall
                // outside the picture.
                if (platform::gdi::Alpha(want) == 0 || !drawn.Contains(atX, atY)) continue;
                if (drawn.PixelAt(atX, atY) != want)
                    firstWrong = "icon pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") not at (" +
                                 std::to_string(atX) + ", " + std::to_string(atY) + ")";
            }
        EXPECT_EQ(firstWrong, "") << "W " << c.width << ", H " << c.height;
    }
}

// One way to close the model dialog; the name only labels failures.
struct Ending {
    const char* name;
    std::function<void(User&)> steps;
};

TEST_F(Shell, InitInstanceReturnsFalseHoweverTheDialogEnded) {
    const Ending endings[] = {
        {"&Exit", [](User& user) { user.Click(IDOK); }},
        {"Escape", [](User& user) { user.Press(VK_ESCAPE); }},
        {"close box", [](User& user) { user.CloseBox(); }},
    };
    for (const Ending& ending : endings) {
        screen.Script(ending.steps);
        EXPECT_FALSE(theApp.InitInstance()) << ending.name;
        // Every ending runs on the same theApp, so a main window pointer or a top-level window
        // left behind would carry over into the next round.
        EXPECT_EQ(AfxGetMainWnd(), nullptr) << ending.name;
        EXPECT_TRUE(platform::win::TopLevelWindows().empty()) << ending.name;
    }
}

// Records the focus at the start and after each of 19 Tabs, 20 entries in all. The dialog has 19
// stops, so the last entry is IDOK again, which shows that the order wraps round and that no stop
// was missed.
TEST_F(Shell, TabVisitsTheTabStopsOfTheModelDialogInTemplateOrder) {
    std::vector<int> visited;
    screen.Script([&](User& user) {
        visited.push_back(user.FocusId());
        for (int i = 0; i < 19; ++i) {
            user.Press(VK_TAB);
            visited.push_back(user.FocusId());
        }
        user.Press(VK_ESCAPE);
    });
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(visited, (std::vector<int>{IDOK,
                                         IDC_MODEL_FOLDER,
                                         IDC_MOVE_FRAMES,
                                         IDC_KINESTRIP_EDITOR,
                                         IDC_JUMP_FRAMES,
                                         IDC_MOVE_SOUND,
                                         IDC_JUMP_SOUND,
                                         IDC_SELECT_MOVE_SOUND,
                                         IDC_SELECT_JUMP_SOUND,
                                         IDC_PLAY_MOVE_SOUND,
                                         IDC_PLAY_JUMP_SOUND,
                                         IDC_MAKE,
                                         IDC_EXPORT,
                                         IDC_DESCRIPTION,
                                         IDC_PREVIEW,
                                         IDC_ABOUT,
                                         IDC_SELECT_JUMP_FRAMES,
                                         IDC_SELECT_MOVE_FRAMES,
                                         IDC_STOP,
                                         IDOK}));
}

TEST_F(Shell, TheAboutButtonOpensTheAboutBox) {
    screen.Script([&](User& user) {
        const HWND dlg = user.Dialog();
        user.Click(IDC_ABOUT);
        EXPECT_EQ(user.Caption(), "About Velmora");
        // A modal dialog disables its owner while it is open; this tells a modal About box from
        // one merely shown on top.
        EXPECT_FALSE(user.Run([&] { return IsWindowEnabled(dlg); })) << "the model dialog is disabled under it";
        user.Press(VK_RETURN);
        EXPECT_EQ(user.Caption(), "Velmora");
        user.Click(IDOK);
    });
    EXPECT_FALSE(theApp.InitInstance());
}

// A dialog to build and what it should show. make is a factory because each closing key gets a new
// dialog object.
struct SmallDialog {
    std::function<std::unique_ptr<CDialog>()> make;
    const char* caption;
    std::vector<std::string> texts;  // of its controls, in template order
};

TEST_F(Shell, TheSmallDialogsShowTheirTemplatesAndCloseThroughThePlatform) {
    const SmallDialog dialogs[] = {
        {[] { return std::make_unique<CAboutDlg>(); },
         "About Velmora",
         {"", "Velmora Version " + res::VersionText(), "MIT licence; no warranty.", "OK"}},
        {[] { return std::make_unique<CAboutKS>(); },
         "About Kinestrip editor",
         {"OK", "Kinestrip editor Version " + res::VersionText(), "", "Part of Velmora.", "MIT licence.",
          "No warranty."}},
    };
    for (const SmallDialog& d : dialogs) {
        // Escape has to give IDCANCEL although the boxes have no Cancel button, and Return has to
        // give IDOK through the OK button.
        for (const UINT closingKey : {VK_ESCAPE, VK_RETURN}) {
            std::vector<std::string> texts;
            screen.Script([&](User& user) {
                const HWND dlg = user.Dialog();
                EXPECT_EQ(user.Caption(), d.caption);
                user.Run([&] {
                    // The texts are read while the box is open, since its child windows do not
                    // outlive it. Controls without text count too, as the empty strings in the
                    // expected lists.
                    for (HWND child : platform::win::FindWindow(dlg)->children)
                        texts.push_back(platform::win::FindWindow(child)->text);
                });
                for (UINT arrow : {VK_LEFT, VK_RIGHT, VK_UP}) user.Press(arrow);
                EXPECT_EQ(user.Caption(), d.caption) << "arrows do nothing";
                user.Press(closingKey);
            });
            const INT_PTR result = d.make()->DoModal();
            EXPECT_EQ(result, closingKey == VK_ESCAPE ? IDCANCEL : IDOK) << d.caption;
            EXPECT_EQ(texts, d.texts) << d.caption;
        }
    }
}

}  // namespace

namespace {

// LoadString returns the characters copied without the terminating null: 17 for the whole text. A
// buffer of 5 holds 4 characters and the null, so the text is cut to "&Abo" and the result is 4.
// An id with no string gives 0 and empties the buffer, which still held "&Abo".
TEST_F(Shell, String101LoadsIntoABufferOfAnySize) {
    char buffer[32];
    EXPECT_EQ(LoadString(nullptr, IDS_ABOUTBOX, buffer, sizeof buffer), 17);
    EXPECT_STREQ(buffer, "&About Velmora...");
    EXPECT_EQ(LoadString(nullptr, IDS_ABOUTBOX, buffer, 5), 4);
    EXPECT_STREQ(buffer, "&Abo");
    EXPECT_EQ(LoadString(nullptr, 999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    CString text;
    EXPECT_TRUE(text.LoadString(IDS_ABOUTBOX));
    EXPECT_EQ(text, "&About Velmora...");
}

}  // namespace
