// The FLTK screen on a real (virtual) display: windows at the template's
// size, widgets that follow the model, a message box as a window titled with
// its caption, and what GDI drew shown over the control it was drawn into.
// Runs under tests/e2e/on_display.sh.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc.h"
#include "platform/screen/fltk/FileChooser.h"
#include "platform/screen/fltk/FltkScreen.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ResourceModule.h"
#include "platform/win/Window.h"

// Last: FLTK brings Xlib's macros (None, Status), which GoogleTest's names meet.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Window.H>
#include <FL/filename.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace {

using platform::win::ControlKind;
using platform::win::ControlTemplate;

constexpr int kFrame = 20, kEdit = 21, kList = 22;

constexpr ControlTemplate kControls[] = {
    {kFrame, ControlKind::GroupBox, "Picture :", 8, 8, 100, 60, 0},
    {kEdit, ControlKind::Edit, nullptr, 120, 8, 60, 14, WS_TABSTOP},
    {IDOK, ControlKind::DefaultPushButton, "OK", 120, 50, 50, 14, WS_TABSTOP},
    {kList, ControlKind::ListBox, nullptr, 120, 26, 70, 20, WS_TABSTOP},
};
// FLTK's lists read "@C1" as "draw in red" and "@l" as "large": an entry
// (a file name, say) must show as it is.
constexpr const char* kFormattingEntry = "@C1@l@bWWWWWWWW";
constexpr platform::win::DialogTemplate kDialogs[] = {
    {1, "Shown", 0, 0, 200, 80, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, kControls},
};
constexpr platform::win::ResourceModule kResources{kDialogs, {}, {}};

// Draws a red block into the frame, then looks at the screen and closes.
class DrawingDialog : public CDialog {
public:
    DrawingDialog() : CDialog(1) {}
    int windowWidth = 0, windowHeight = 0;
    std::string title, editShows, boxTitle;
    std::vector<unsigned char> frameShows;  // RGB of the block's area
    std::vector<unsigned char> listShows;   // RGB of the list's first line

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetTimer(1, 50, nullptr);
        return TRUE;
    }
    void OnTimer(UINT) {
        if (messageBoxOpen_) {
            // The box is a window of its own, titled with its caption, over
            // this one; its loop runs our timer too.
            for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
                if (window->label() && std::string(window->label()) == "Message") boxTitle = window->label();
            ::EndDialog(platform::win::ActiveModalWindow(), IDOK);
            return;
        }
        if (++ticks_ == 1) {
            const HWND frame = ::GetDlgItem(m_hWnd, kFrame);
            const HDC dc = ::GetDC(frame);
            for (int y = 20; y < 30; ++y)
                for (int x = 20; x < 30; ++x) ::SetPixel(dc, x, y, RGB(255, 0, 0));
            ::ReleaseDC(frame, dc);
            ::SetWindowText(::GetDlgItem(m_hWnd, kEdit), "typed");
            ::SendMessage(::GetDlgItem(m_hWnd, kList), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFormattingEntry));
            return;
        }
        if (ticks_ == 2) {
            messageBoxOpen_ = true;
            MessageBox("Created!", "Message", MB_OK | MB_ICONINFORMATION);
            messageBoxOpen_ = false;
            return;
        }
        KillTimer(1);
        Fl::flush();
        Fl_Window* window = Fl::first_window();
        ASSERT_STREQ(window->label(), "Shown") << "the message box has gone";
        windowWidth = window->w();
        windowHeight = window->h();
        title = window->label();
        for (int i = 0; i < window->children(); ++i)
            if (auto* input = dynamic_cast<Fl_Input*>(window->child(i))) editShows = input->value();
        window->make_current();
        // The frame is at (12, 13) pixels; the block 20 pixels into it.
        frameShows.assign(10 * 10 * 3, 0);
        fl_read_image(frameShows.data(), 12 + 20, 13 + 20, 10, 10);
        // The list is at (180, 42) pixels and 105 wide.
        listShows.assign(90 * 12 * 3, 0);
        fl_read_image(listShows.data(), 184, 45, 90, 12);
        EndDialog(IDOK);
    }

    DECLARE_MESSAGE_MAP()

private:
    int ticks_ = 0;
    bool messageBoxOpen_ = false;
};

BEGIN_MESSAGE_MAP(DrawingDialog, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(FltkScreen, ShowsTheModelAndWhatWasDrawnIntoIt) {
    ASSERT_TRUE(platform::screen::FltkScreen::ConnectToDisplay()) << "run me on a display (on_display.sh)";
    platform::win::UseResources(kResources);
    platform::screen::FltkScreen screen;
    DrawingDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.windowWidth, 300);
    EXPECT_EQ(dialog.windowHeight, 130);
    EXPECT_EQ(dialog.title, "Shown");
    EXPECT_EQ(dialog.boxTitle, "Message");
    EXPECT_EQ(dialog.editShows, "typed");
    ASSERT_EQ(dialog.frameShows.size(), 300u);
    for (std::size_t i = 0; i < dialog.frameShows.size(); i += 3) {
        ASSERT_EQ(dialog.frameShows[i], 255) << "pixel " << i / 3 << " of the block is not red";
        ASSERT_EQ(dialog.frameShows[i + 1], 0) << "pixel " << i / 3;
        ASSERT_EQ(dialog.frameShows[i + 2], 0) << "pixel " << i / 3;
    }
    ASSERT_EQ(dialog.listShows.size(), 90u * 12 * 3);
    std::size_t red = 0, dark = 0;
    for (std::size_t i = 0; i < dialog.listShows.size(); i += 3) {
        const int r = dialog.listShows[i], g = dialog.listShows[i + 1], b = dialog.listShows[i + 2];
        if (r > 160 && g < 90 && b < 90) ++red;
        if (r < 100 && g < 100 && b < 100) ++dark;
    }
    EXPECT_EQ(red, 0u) << "the list entry was read as formatting";
    EXPECT_GT(dark, 20u) << "the list entry's text is not there";
}

// The list shows a path wider than itself with its folder's middle left
// out; the entry itself stays the whole path.
TEST(FltkScreen, ALongPathShowsItsNameAndStaysWhole) {
    platform::win::UseResources(kResources);
    platform::screen::FltkScreen screen;
    const HWND dialog = platform::win::CreateDialogFromTemplate(kDialogs[0], nullptr, {});
    const HWND list = ::GetDlgItem(dialog, kList);
    const std::string path = "/home/someone/pictures/of/a/long/walk/frame01.bmp";
    ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    ::ShowWindow(dialog, SW_SHOW);
    Fl_Browser* browser = nullptr;
    for (Fl_Window* window = Fl::first_window(); window && !browser; window = Fl::next_window(window))
        for (int i = 0; i < window->children() && !browser; ++i) browser = dynamic_cast<Fl_Browser*>(window->child(i));
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->size(), 1);
    const std::string shown = browser->text(1);
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 12), "/frame01.bmp") << shown;
    fl_font(browser->textfont(), browser->textsize());
    EXPECT_LT(fl_width(shown.c_str()), browser->w());
    char entry[128] = {};
    ASSERT_EQ(::SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(entry)), LRESULT(path.size()));
    EXPECT_EQ(std::string(entry), path);
    ::DestroyWindow(dialog);
}

// The mouse moved on to the next entry before the tooltip showed: the
// tooltip tells the path of the entry under it, from text the list still
// holds.
TEST(FltkScreen, TheTooltipFollowsTheMouseFromEntryToEntry) {
    platform::win::UseResources(kResources);
    platform::screen::FltkScreen screen;
    const HWND dialog = platform::win::CreateDialogFromTemplate(kDialogs[0], nullptr, {});
    const HWND list = ::GetDlgItem(dialog, kList);
    const std::vector<std::string> paths = {"/pictures/walk/frame01.bmp", "/pictures/walk/frame02.bmp"};
    for (const std::string& path : paths) ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    ::ShowWindow(dialog, SW_SHOW);
    Fl_Browser* browser = nullptr;
    for (Fl_Window* window = Fl::first_window(); window && !browser; window = Fl::next_window(window))
        for (int i = 0; i < window->children() && !browser; ++i) browser = dynamic_cast<Fl_Browser*>(window->child(i));
    ASSERT_NE(browser, nullptr);
    const float delay = Fl_Tooltip::delay();
    Fl_Tooltip::delay(0.3f);
    fl_font(browser->textfont(), browser->textsize());
    const int lineHeight = fl_height();
    // The pointer itself, halfway down the line.
    auto moveOnto = [&](int line) {
        XWarpPointer(fl_display, 0, fl_xid(browser->window()), 0, 0, 0, 0, browser->x() + 10,
                     browser->y() + Fl::box_dy(browser->box()) + lineHeight * (2 * line - 1) / 2);
        XFlush(fl_display);
        for (int i = 0; i < 5; ++i) Fl::wait(0.01);
    };
    for (int i = 0; i < 20; ++i) Fl::wait(0.01);  // mapped
    moveOnto(1);
    moveOnto(2);
    std::string tip;
    for (int i = 0; i < 100 && tip.empty(); ++i) {
        Fl::wait(0.02);
        for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
            if (window != browser->window() && window->shown() && window->label()) tip = window->label();
    }
    Fl_Tooltip::delay(delay);
    EXPECT_EQ(tip, paths[1]);
    ::DestroyWindow(dialog);
}

}  // namespace

TEST(FltkScreen, AFiltersNameLeavesItsPatternToTheChooser) {
    const struct {
        const char* description;
        const char* pattern;
        const char* name;
    } cases[] = {
        {"Kinestrip Files *.ks", "*.ks", "Kinestrip Files"},
        {"Any Files *.*", "*.*", "Any Files"},
        {"Bitmap and PNG Files", "*.bmp;*.png", "Bitmap and PNG Files"},
        {"*.ks", "*.ks", "*.ks"},  // nothing but the pattern: kept, or no name is left
        {"Strips *.ks", "*.bmp", "Strips *.ks"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::screen::FltkFilterName(c.description, c.pattern), c.name);
}

TEST(FltkScreen, FilterPatternListsBecomeAlternatives) {
    const std::pair<const char*, const char*> cases[] = {
        {"*.bmp", "*.bmp"},
        {"*.*", "*"},  // every file, as on the desktop: "strip" has no dot
        {"*.bmp;*.png", "{*.bmp,*.png}"},
        {"*.a;*.b;*.c", "{*.a,*.b,*.c}"},
        {"*.ks;*.*", "{*.ks,*}"},
    };
    for (const auto& [platformPattern, fltkPattern] : cases)
        EXPECT_EQ(platform::screen::FltkFilterPattern(platformPattern), fltkPattern) << platformPattern;
    // What the chooser then lists, by FLTK's own matcher.
    EXPECT_TRUE(fl_filename_match("strip", platform::screen::FltkFilterPattern("*.*").c_str()));
    EXPECT_TRUE(fl_filename_match("walk.png", platform::screen::FltkFilterPattern("*.bmp;*.png").c_str()));
    EXPECT_FALSE(fl_filename_match("walk.ks", platform::screen::FltkFilterPattern("*.bmp;*.png").c_str()));
}

// What GTK's chooser lists under a filter: the desktop's matching, where
// case does not count and "*.*" takes names without a dot.
TEST(FltkScreen, FilterPatternsMatchAsOnTheDesktop) {
    const struct {
        const char* name;
        const char* pattern;
        bool taken;
    } cases[] = {
        {"walk.bmp", "*.bmp;*.png", true},
        {"WALK.PNG", "*.bmp;*.png", true},
        {"walk.ks", "*.bmp;*.png", false},
        {"walk.bmp.ks", "*.bmp;*.png", false},
        {"strip", "*.*", true},
        {".hidden", "*.*", true},
        {"strip", "*.ks", false},
        {"jump.Ks", "*.ks", true},
        {"a", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::screen::MatchesPattern(c.name, c.pattern), c.taken) << c.name << " " << c.pattern;
}
