// Every dialog of the program gives each access key to one control only:
// each template is laid out as the window model builds it and the letters
// its buttons and labels mark with '&' are compared.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/win/ResourceModule.h"
#include "platform/win/TextLayout.h"
#include "platform/win/Window.h"
#include "res/Resources.h"

namespace {

using platform::win::FindWindow;
using platform::win::Window;
using platform::win::WindowClass;

// The first two controls of a dialog that mark one letter, as "\"&Play\" and \"&Preview\"".
std::string FirstClash(HWND dialog) {
    std::map<char, std::string> owners;
    for (HWND child : FindWindow(dialog)->children) {
        const Window* control = FindWindow(child);
        const bool shownAsIs = control->windowClass == WindowClass::Static && (control->style & SS_NOPREFIX);
        if (control->windowClass == WindowClass::Edit || control->windowClass == WindowClass::ListBox || shownAsIs)
            continue;
        const char key = platform::win::AccessKeyOf(control->text);
        if (!key) continue;
        const auto [owner, added] = owners.emplace(key, control->text);
        if (!added) return "\"" + owner->second + "\" and \"" + control->text + "\"";
    }
    return {};
}

TEST(AccessKeys, NoTwoControlsOfADialogShareOne) {
    const platform::win::ResourceModule& resources = res::VelmoraResources();
    platform::win::UseResources(resources);
    ASSERT_FALSE(resources.dialogs.empty());
    for (const platform::win::DialogTemplate& dialogTemplate : resources.dialogs) {
        const HWND dialog = platform::win::CreateDialogFromTemplate(dialogTemplate, nullptr, {});
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(FirstClash(dialog), "") << "in \"" << dialogTemplate.caption << "\" (" << dialogTemplate.id << ")";
        DestroyWindow(dialog);
    }
}

// The check itself finds a clash, whatever the letters' case.
constexpr platform::win::ControlTemplate kClashing[] = {
    {1, platform::win::ControlKind::PushButton, "&Play", 0, 0, 20, 14, 0},
    {2, platform::win::ControlKind::Label, "Shown &as it is", 0, 20, 20, 8, SS_NOPREFIX},
    {3, platform::win::ControlKind::PushButton, "&preview", 0, 30, 20, 14, 0},
};
constexpr platform::win::DialogTemplate kClashingDialog{1, "Clash", 0, 0, 40, 50, WS_POPUP, 0, kClashing};

TEST(AccessKeys, TwoButtonsOfOneLetterAreFound) {
    const HWND dialog = platform::win::CreateDialogFromTemplate(kClashingDialog, nullptr, {});
    EXPECT_EQ(FirstClash(dialog), "\"&Play\" and \"&preview\"");
    DestroyWindow(dialog);
}

TEST(AccessKeys, TheLetterAfterASingleAmpersand) {
    const struct {
        const char* text;
        char key;
    } cases[] = {
        {"&Add", 'a'},        {"A&bout", 'b'}, {"Pla&y", 'y'},     {"Save && &Quit", 'q'},
        {"Fish && Chips", 0}, {"No key", 0},   {"Ends with &", 0}, {"&1 Frame", '1'},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::win::AccessKeyOf(c.text), c.key) << c.text;
}

}  // namespace
