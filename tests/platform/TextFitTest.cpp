// Every text of every dialog fits its control in the fonts the FLTK screen
// draws with: each template is laid out and the first text wider (or,
// wrapped, taller) than its control fails. Runs under tests/e2e/on_display.sh.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/screen/fltk/FltkScreen.h"
#include "platform/win/ResourceModule.h"
#include "platform/win/Window.h"
#include "res/Resources.h"

namespace {

TEST(TextFit, EveryControlTextFitsItsRectangle) {
    const platform::win::ResourceModule& resources = res::VelmoraResources();
    platform::win::UseResources(resources);
    ASSERT_FALSE(resources.dialogs.empty());
    platform::screen::FltkScreen screen;
    for (const platform::win::DialogTemplate& dialog : resources.dialogs) {
        const HWND hwnd = platform::win::CreateDialogFromTemplate(dialog, nullptr, {});
        const std::optional<std::string> misfit = screen.FirstTextThatDoesNotFit(hwnd);
        DestroyWindow(hwnd);
        ASSERT_EQ(misfit, std::nullopt) << "in \"" << dialog.caption << "\"";
    }
}

// The check itself finds a text that cannot fit.
constexpr platform::win::ControlTemplate kTooNarrow[] = {
    {1, platform::win::ControlKind::PushButton, "A caption far too long", 0, 0, 20, 14, 0},
};
constexpr platform::win::DialogTemplate kTooNarrowDialog{1, "Narrow", 0, 0, 40, 20, WS_POPUP, 0, kTooNarrow};

TEST(TextFit, ATextWiderThanItsButtonIsFound) {
    platform::screen::FltkScreen screen;
    const HWND hwnd = platform::win::CreateDialogFromTemplate(kTooNarrowDialog, nullptr, {});
    const std::optional<std::string> misfit = screen.FirstTextThatDoesNotFit(hwnd);
    DestroyWindow(hwnd);
    ASSERT_TRUE(misfit.has_value());
    EXPECT_NE(misfit->find("A caption far too long"), std::string::npos) << *misfit;
}

}  // namespace
