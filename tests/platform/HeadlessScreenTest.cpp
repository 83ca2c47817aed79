// The headless screen reports what goes wrong in a script itself, with no
// test framework behind it: to its problem handler and in its problem list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc.h"
#include "platform/screen/headless/HeadlessScreen.h"

namespace {

using platform::screen::HeadlessScreen;
using platform::screen::User;
using platform::win::ControlKind;
using platform::win::ControlTemplate;

constexpr int kDialog = 1;
constexpr ControlTemplate kControls[] = {
    {IDOK, ControlKind::DefaultPushButton, "OK", 10, 10, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 70, 10, 50, 14, WS_TABSTOP},
};
constexpr platform::win::DialogTemplate kDialogs[] = {
    {kDialog, "Plain", 0, 0, 130, 40, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, kControls},
};
constexpr platform::win::ResourceModule kResources{kDialogs, {}, {}};

struct Outcome {
    // Kept apart from the list below so that a problem reaching only one of the two places shows.
    std::vector<std::string> told;    // what the handler heard
    std::vector<std::string> listed;  // what problems() held after the dialog
    INT_PTR result = 0;
};

// Runs the dialog once on a screen that has the given script, or none.
Outcome RunDialog(std::function<void(User&)> steps) {
    // The dialog is created by number alone, so its template must be registered before DoModal.
    platform::win::UseResources(kResources);
    Outcome run;
    // The handler writes into run, which is declared first and so outlives the screen.
    HeadlessScreen screen([&](const std::string& problem) { run.told.push_back(problem); });
    // An empty function means no script at all, which is a different case from a script that does
    // nothing.
    if (steps) screen.Script(std::move(steps));
    run.result = CDialog(kDialog).DoModal();
    // Taken while the screen still exists, since the list belongs to it.
    run.listed = screen.Problems();
    return run;
}

struct Case {
    const char* name;
    std::function<void(User&)> steps;
    const char* problem;  // nullptr: none
    // When the script fails to close the dialog, it ends with IDCANCEL rather than waiting.
    INT_PTR result;
};

const Case kCases[] = {
    {"played to the end", [](User& user) { user.Click(IDOK); }, nullptr, IDOK},
    {"no script", nullptr, "a dialog waited for a user, but the test gave no script: \"Plain\" was still open",
     IDCANCEL},
    {"a step on a control the dialog lacks", [](User& user) { user.Click(99); },
     "the script stopped: dialog \"Plain\" has no control 99", IDCANCEL},
    {"the script ends first", [](User&) {}, "the script ended while \"Plain\" was still open", IDCANCEL},
    {"a step after the last dialog closed",
     [](User& user) {
         // This click closes the dialog, so the next one finds none open; the result stays that of
         // the first click.
         user.Click(IDCANCEL);
         user.Click(IDOK);
     },
     "the script stopped: no dialog is open any more", IDCANCEL},
};

TEST(HeadlessScreen, ReportsEachProblemOnceToItsHandlerAndInItsList) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome run = RunDialog(c.steps);
        // Comparing whole lists also catches a problem reported twice, or one reported when none
        // is expected.
        const std::vector<std::string> expected =
            c.problem ? std::vector<std::string>{c.problem} : std::vector<std::string>{};
        EXPECT_EQ(run.told, expected);
        EXPECT_EQ(run.listed, expected);
        EXPECT_EQ(run.result, c.result);
    }
}

TEST(HeadlessScreen, AScriptNoDialogPlayedIsReportedWhenTheScreenGoes) {
    // Declared outside the inner block because the report comes from the screen's destructor,
    // which calls the handler at the closing brace.
    std::vector<std::string> told;
    {
        HeadlessScreen screen([&](const std::string& problem) { told.push_back(problem); });
        screen.Script([](User&) {});
    }
    EXPECT_EQ(told, std::vector<std::string>{"the test gave a script, but no dialog ran for it to play"});
}

TEST(HeadlessScreen, WorksWithNoHandler) {
    platform::win::UseResources(kResources);
    HeadlessScreen screen;
    EXPECT_EQ(CDialog(kDialog).DoModal(), IDCANCEL);
    // With neither handler nor script, the missing script is still recorded, and the dialog is
    // still cancelled.
    EXPECT_EQ(screen.Problems().size(), 1u);
}

}  // namespace
