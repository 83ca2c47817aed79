// The window model driven through the class library, as a user would drive
// a dialog: focus, keys, modal loops, posted messages, timers.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "support/TestScreen.h"

namespace {

using platform::screen::kShift;
using platform::screen::User;
using platform::win::ControlKind;
using platform::win::ControlTemplate;
using platform::win::kNoId;

constexpr int kTestDialog = 1;
constexpr int kDefaultButtonDialog = 2;
constexpr int kEdit = 10, kButton = 11, kDisabled = 12, kSecondEdit = 13, kList = 14;

// The array order is the tab order the tests expect, so inserting or moving a tab stop changes the
// focus lists in them. OK comes first and holds the focus when the dialog opens. No entry is a
// DefaultPushButton, yet Enter in an edit is expected to end the dialog with IDOK.
constexpr ControlTemplate kControls[] = {
    {IDOK, ControlKind::PushButton, "OK", 10, 10, 50, 14, WS_TABSTOP},
    {kEdit, ControlKind::Edit, nullptr, 10, 30, 50, 14, WS_TABSTOP | ES_AUTOHSCROLL},
    {kNoId, ControlKind::Label, "Label", 10, 50, 50, 8, WS_GROUP},
    {kButton, ControlKind::PushButton, "&Button", 70, 10, 50, 14, WS_TABSTOP},
    {kDisabled, ControlKind::PushButton, "Disabled", 70, 30, 50, 14, WS_TABSTOP | WS_DISABLED},
    {kNoId, ControlKind::GroupBox, "Group", 130, 5, 60, 60, 0},
    {kSecondEdit, ControlKind::Edit, nullptr, 135, 20, 50, 14, WS_TABSTOP},
    {kList, ControlKind::ListBox, nullptr, 135, 40, 50, 20, WS_TABSTOP | LBS_NOTIFY},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 70, 50, 50, 14, WS_TABSTOP},
};

// The edit comes first so that it has the focus on opening, which lets a test press Enter without
// clicking anywhere. There is no OK or Cancel button, so a result of IDCANCEL here comes from
// Escape or from closing the window, not from a button.
constexpr ControlTemplate kDefaultButtonControls[] = {
    {kEdit, ControlKind::Edit, nullptr, 10, 10, 50, 14, WS_TABSTOP},
    {kButton, ControlKind::DefaultPushButton, "Go", 10, 30, 50, 14, WS_TABSTOP},
};

constexpr int kAccessKeyDialog = 3;
// Each marked letter occurs once, so a key has one possible target. The label "&Name:" stands
// directly before the edit because its letter leads to the control that follows it. The
// SS_NOPREFIX label stands directly before the list for the opposite reason: if its '&' counted as
// a mark, 'A' would move the focus to the list, and the test would see it.
constexpr ControlTemplate kAccessKeyControls[] = {
    {kNoId, ControlKind::Label, "&Name:", 10, 12, 30, 8, WS_GROUP},
    {kEdit, ControlKind::Edit, nullptr, 45, 10, 50, 14, WS_TABSTOP},
    {kButton, ControlKind::PushButton, "&Go", 10, 30, 50, 14, WS_TABSTOP},
    {kDisabled, ControlKind::PushButton, "&Disabled", 70, 30, 50, 14, WS_TABSTOP | WS_DISABLED},
    {kNoId, ControlKind::Label, "Shown &as it is", 10, 50, 50, 8, SS_NOPREFIX},
    {kList, ControlKind::ListBox, nullptr, 10, 60, 50, 20, WS_TABSTOP | LBS_NOTIFY},
    {IDCANCEL, ControlKind::PushButton, "&Quit", 70, 50, 50, 14, WS_TABSTOP},
};

constexpr int kMaximizableDialog = 4;

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// The last dialog reuses the controls of the default-button one and differs in its frame:
// WS_THICKFRAME and WS_MAXIMIZEBOX let it be maximised, which the tests of Restore and Maximize in
// the system menu need.
constexpr platform::win::DialogTemplate kDialogs[] = {
    {kTestDialog, "Test", 0, 0, 200, 80, kStyle, 0, kControls},
    {kDefaultButtonDialog, "Default", 0, 0, 100, 50, kStyle, 0, kDefaultButtonControls},
    {kAccessKeyDialog, "Keys", 0, 0, 130, 90, kStyle, 0, kAccessKeyControls},
    {kMaximizableDialog, "Grows", 0, 0, 100, 50, kStyle | WS_THICKFRAME | WS_MAXIMIZEBOX, 0, kDefaultButtonControls},
};
constexpr platform::win::ResourceModule kResources{kDialogs, {}, {}};

// A dialog that logs what reaches it and lets a test supply the behaviour through hooks. A test
// sets the hooks before DoModal and compares the log after it returns.
class TestDialog : public CDialog {
public:
    explicit TestDialog(UINT id = kTestDialog) : CDialog(id) {}
    // Handlers append in the order they run. Tests compare the whole list, so an extra, missing or
    // reordered notification fails them.
    std::vector<std::string> events;
    // Runs inside the click's handler, so it may open another modal window there; the handler then
    // returns only when that inner loop has ended.
    std::function<void(TestDialog&)> onButton;
    // Runs after the base class has initialised the dialog, when the window exists and can take
    // timers.
    std::function<void(TestDialog&)> onInit;
    bool swallowEnter = false;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (onInit) onInit(*this);
        // TRUE leaves the initial focus to the dialog manager, which gives it to the first tab
        // stop; the scripts count their Tab presses from there.
        return TRUE;
    }
    // TRUE consumes the message before the dialog manager sees it, and FALSE lets it through. Only
    // the press of Enter is kept, so with swallowEnter set Escape still closes the dialog.
    BOOL PreTranslateMessage(MSG* message) override {
        if (swallowEnter && message->message == WM_KEYDOWN && message->wParam == VK_RETURN) {
            events.push_back("enter kept");
            return TRUE;
        }
        return FALSE;
    }
    void OnButton() {
        events.push_back("button");
        if (onButton) onButton(*this);
    }
    void OnListChange() { events.push_back("selection"); }
    void OnTimer(UINT id) { events.push_back("timer " + std::to_string(id)); }
    // Makes the posted number the result of DoModal, so a test can tell this ending from a
    // cancelled one: posting 7 logs "posted 7" and DoModal returns 7, whereas Escape would give
    // IDCANCEL.
    LRESULT OnPosted(WPARAM wParam, LPARAM) {
        events.push_back("posted " + std::to_string(wParam));
        EndDialog(int(wParam));
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_BN_CLICKED(kButton, OnButton)
    ON_LBN_SELCHANGE(kList, OnListChange)
    ON_WM_TIMER()
    ON_MESSAGE(WM_APP, OnPosted)
END_MESSAGE_MAP()

class WindowModel : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so a test starts with its own screen and with these
    // templates in use before it creates a dialog.
    void SetUp() override { platform::win::UseResources(kResources); }
    TestScreen screen;
};

TEST_F(WindowModel, TabAndShiftTabFollowTheTabStopsInTemplateOrder) {
    std::vector<int> forward, backward;
    // Script only hands over the steps; they run while DoModal is running its loop. What they
    // capture by reference must therefore outlive DoModal, and what they record is read after it
    // returns.
    screen.Script([&](User& user) {
        forward.push_back(user.FocusId());
        // Five further stops follow OK, so the sixth Tab wraps round to it. The two Shift+Tabs
        // then start from OK and go back over the same wrap, to Cancel and on to the list.
        for (int i = 0; i < 6; ++i) {
            user.Press(VK_TAB);
            forward.push_back(user.FocusId());
        }
        for (int i = 0; i < 2; ++i) {
            user.Press(VK_TAB, kShift);
            backward.push_back(user.FocusId());
        }
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The disabled button, the label and the group box are passed over.
    EXPECT_EQ(forward, (std::vector<int>{IDOK, kEdit, kButton, kSecondEdit, kList, IDCANCEL, IDOK}));
    EXPECT_EQ(backward, (std::vector<int>{IDCANCEL, kList}));
}

// One way of ending the test dialog: the steps must close it themselves, and result is what
// DoModal then returns.
struct EndingCase {
    const char* name;
    std::function<void(User&)> steps;
    INT_PTR result;
};

TEST_F(WindowModel, KeysAndTheCloseBoxEndTheDialog) {
    const EndingCase cases[] = {
        {"Escape", [](User& user) { user.Press(VK_ESCAPE); }, IDCANCEL},
        {"close box", [](User& user) { user.CloseBox(); }, IDCANCEL},
        {"Enter in an edit",
         [](User& user) {
             user.Click(kEdit);
             user.Press(VK_RETURN);
         },
         IDOK},
        {"Enter on the Cancel button", [](User& user) { user.Click(IDCANCEL); }, IDCANCEL},
        {"Alt+F4 from the system menu",
         [](User& user) {
             user.RightClick();
             ASSERT_TRUE(user.SystemMenuOpen());
             user.ChooseFromSystemMenu(SC_CLOSE);
         },
         IDCANCEL},
        {"Alt+F4 from the system menu a right click on the group box opened",
         [](User& user) {
             const HWND dialog = user.Dialog();
             // The script runs on a thread of its own, so work on the window model is passed
             // through Run. The group box has no identifier to look it up by, hence the search
             // among the dialog's children by kind.
             user.Run([&] {
                 for (HWND child : platform::win::FindWindow(dialog)->children)
                     if (platform::win::FindWindow(child)->IsGroupBox())
                         platform::win::input::ContextMenu(child, {150, 20});
             });
             ASSERT_TRUE(user.SystemMenuOpen());
             user.ChooseFromSystemMenu(SC_CLOSE);
         },
         IDCANCEL},
    };
    for (const EndingCase& c : cases) {
        // A script is given for each DoModal, since a dialog that opens without one counts as a
        // failure.
        screen.Script(c.steps);
        TestDialog dialog;
        EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
    }
}

TEST_F(WindowModel, TheSystemMenuGreysRestoreOrMaximizeWhicheverDoesNotApplyAsItOpens) {
    struct Case {
        const char* name;
        std::function<void(User&)> steps;
        // The state after the steps have run. It decides both expectations: Restore is grey when
        // this is false, Maximize when it is true.
        bool maximized;
    };
    const Case cases[] = {
        {"as it opened", [](User&) {}, false},
        {"maximised by the window manager", [](User& user) { user.Maximize(); }, true},
        {"maximised from its system menu",
         [](User& user) {
             user.RightClick();
             user.ChooseFromSystemMenu(SC_MAXIMIZE);
         },
         true},
        {"maximised, then restored from its system menu",
         [](User& user) {
             user.Maximize();
             user.RightClick();
             user.ChooseFromSystemMenu(SC_RESTORE);
         },
         false},
    };
    // The mouse and Alt+Space both open the menu. Each case is tried with both, so the greying has
    // to be right whichever way the menu was opened.
    const std::function<void(User&)> openings[] = {
        [](User& user) { user.RightClick(); },
        [](User& user) { user.Press(VK_SPACE, platform::screen::kAlt); },
    };
    // A command absent from the menu is reported as a failure of its own. Without that, the false
    // returned for it would pass as "not grey", which is just what is expected of Close.
    auto greyed = [](const std::vector<platform::win::MenuItem>& items, UINT command) {
        for (const auto& item : items)
            if (item.id == command) return (item.flags & MF_GRAYED) != 0;
        ADD_FAILURE() << "the system menu has no command " << command;
        return false;
    };
    for (const Case& c : cases)
        for (const auto& open : openings) {
            SCOPED_TRACE(c.name);
            screen.Script([&](User& user) {
                c.steps(user);
                open(user);
                ASSERT_TRUE(user.SystemMenuOpen());
                const std::vector<platform::win::MenuItem> items = user.SystemMenu();
                EXPECT_EQ(greyed(items, SC_RESTORE), !c.maximized);
                EXPECT_EQ(greyed(items, SC_MAXIMIZE), c.maximized);
                EXPECT_FALSE(greyed(items, SC_CLOSE));
                // Choosing Close ends the dialog as well as the menu, so the script needs no
                // further key and DoModal returns IDCANCEL.
                user.ChooseFromSystemMenu(SC_CLOSE);
            });
            TestDialog dialog(kMaximizableDialog);
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        }
}

TEST_F(WindowModel, AGreyedSystemCommandCannotBeChosen) {
    screen.Script([](User& user) {
        user.RightClick();
        user.ChooseFromSystemMenu(SC_RESTORE);
    });
    TestDialog dialog(kMaximizableDialog);
    // 61728 is 0xF120, the value of SC_RESTORE, which is grey because the dialog has not been
    // maximised. The macro for all threads is used because the script does not run on the test's
    // thread. It also demands exactly one failure, so the dialog left open by the broken-off
    // script must not be reported as a second one.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(dialog.DoModal(), "the system menu's command 61728 is greyed");
}

TEST_F(WindowModel, EnterOnAPushButtonPressesItAndTheDialogStays) {
    screen.Script([&](User& user) {
        // From OK the first Tab reaches the edit and the second the button. Enter must then press
        // the focused button instead of ending the dialog with IDOK.
        user.Press(VK_TAB);
        user.Press(VK_TAB);  // onto "&Button"
        user.Press(VK_RETURN);
        EXPECT_EQ(user.Caption(), "Test") << "the dialog is still open";
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.events, std::vector<std::string>{"button"});
}

TEST_F(WindowModel, EnterOutsideAPushButtonSendsTheDefaultButtonsCommand) {
    screen.Script([&](User& user) {
        user.Press(VK_RETURN);  // the focus is in the edit
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog(kDefaultButtonDialog);
    dialog.DoModal();
    EXPECT_EQ(dialog.events, std::vector<std::string>{"button"});
}

TEST_F(WindowModel, ADialogCanKeepEnterFromTheDialogManager) {
    screen.Script([&](User& user) {
        user.Click(kEdit);
        user.Press(VK_RETURN);
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog;
    // The same keys without this flag end the dialog with IDOK. Here Enter is logged and consumed,
    // the dialog stays open, and the Escape after it gives IDCANCEL.
    dialog.swallowEnter = true;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.events, std::vector<std::string>{"enter kept"});
}

TEST_F(WindowModel, WithAltHeldEnterTabAndEscapeAreNotTheDialogManagers) {
    std::vector<int> focus;
    screen.Script([&](User& user) {
        user.Click(kEdit);
        // The three keys go to one dialog in turn, so each must leave it open for the next. Had
        // Alt+Tab moved the focus or Alt+Enter pressed "Go", the focus list or the event log would
        // show it.
        for (UINT key : {VK_RETURN, VK_TAB, VK_ESCAPE}) {
            user.Press(key, platform::screen::kAlt);
            focus.push_back(user.FocusId());
        }
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog(kDefaultButtonDialog);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.events, std::vector<std::string>{}) << "Alt+Enter pressed no button";
    EXPECT_EQ(focus, (std::vector<int>{kEdit, kEdit, kEdit}));
}

// One key press and its two visible effects: what the dialog logged, and where the focus is
// afterwards. A press that does nothing has no events and focusAfter equal to focus.
struct AccessKeyCase {
    const char* what;
    int focus;  // the control the key is pressed in
    UINT key;
    bool alt;
    std::vector<std::string> events;
    int focusAfter;
};

TEST_F(WindowModel, AccessKeysPressTheirButtonOrFocusTheFieldAfterTheirLabel) {
    // The same letter is tried in different controls because the focus decides what a bare letter
    // means. In an edit or a list it belongs to the control, while on a button it works as if Alt
    // were held. Pressing a button by its letter leaves the focus where it was, so 'G' with Alt in
    // the edit logs "button" and still ends at the edit.
    const AccessKeyCase cases[] = {
        {"Alt and a button's letter, in an edit", kEdit, 'G', true, {"button"}, kEdit},
        {"a button's letter alone, in an edit, is typed", kEdit, 'G', false, {}, kEdit},
        {"a button's letter alone, on a button", IDCANCEL, 'G', false, {"button"}, IDCANCEL},
        {"a button's letter alone, in a list, is the list's", kList, 'G', false, {}, kList},
        {"Alt and a label's letter: the field after it", kList, 'N', true, {}, kEdit},
        {"a label's letter alone, on a button", kButton, 'N', false, {}, kEdit},
        {"a disabled button's letter", kEdit, 'D', true, {}, kEdit},
        {"a letter of a label shown as it is", kEdit, 'A', true, {}, kEdit},
        {"a letter nothing marks", kButton, 'Z', true, {}, kButton},
    };
    for (const AccessKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects kNoId, so a script that breaks off before reading the focus cannot match
        // by accident.
        int focusAfter = kNoId;
        screen.Script([&](User& user) {
            // A click would press a button: the focus goes there by Tab.
            user.Click(kEdit);
            // The dialog has four tab stops: edit, button, list and Cancel. Starting at the edit,
            // Cancel is three Tabs away. The limit of four goes once round, so a control that
            // cannot be reached fails the assertion below instead of looping for ever.
            for (int tabs = 0; tabs < 4 && user.FocusId() != c.focus; ++tabs) user.Press(VK_TAB);
            ASSERT_EQ(user.FocusId(), c.focus);
            user.Press(c.key, c.alt ? platform::screen::kAlt : platform::win::input::Modifiers{});
            focusAfter = user.FocusId();
            user.Press(VK_ESCAPE);
        });
        TestDialog dialog(kAccessKeyDialog);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.events, c.events);
        EXPECT_EQ(focusAfter, c.focusAfter);
    }
}

TEST_F(WindowModel, AltAndTheLetterOfAButtonThatEndsTheDialogEndsIt) {
    // No Escape follows, because the key itself has to close the dialog; if it did not, the script
    // would end with the dialog still open and fail.
    screen.Script([&](User& user) { user.Press('Q', platform::screen::kAlt); });
    TestDialog dialog(kAccessKeyDialog);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(WindowModel, DisabledButtonsTakeNoClicks) {
    screen.Script([&](User& user) { user.Click(kDisabled); });
    TestDialog dialog;
    // 12 is kDisabled. The click is refused with a failure on the script's side, and the empty log
    // shows that the dialog heard nothing of it.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(dialog.DoModal(), "control 12 is disabled");
    EXPECT_TRUE(dialog.events.empty());
}

TEST_F(WindowModel, AMessageBoxRunsModallyOverItsDisabledOwner) {
    HWND dialogWindow = nullptr;
    int answer = 0;
    screen.Script([&](User& user) {
        // Taken before the click, because afterwards Dialog() gives the window on top, which is
        // the message box.
        dialogWindow = user.Dialog();
        // Click returns while the button's handler is still waiting inside MessageBox, which is
        // what lets the script look at the open box and its owner.
        user.Click(kButton);
        ASSERT_TRUE(user.MessageBoxOpen());
        EXPECT_FALSE(user.Run([&] { return IsWindowEnabled(dialogWindow); })) << "the owner is disabled";
        // This both reports what the box showed and answers it. The owner must therefore be
        // checked as disabled before this call and as enabled after it.
        const auto seen = user.MessageBox();
        EXPECT_EQ(seen.text, "Created!");
        EXPECT_EQ(seen.caption, "Message");
        EXPECT_EQ(seen.type, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(seen.owner, dialogWindow);
        EXPECT_TRUE(user.Run([&] { return IsWindowEnabled(dialogWindow); }));
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog;
    dialog.onButton = [&](TestDialog& d) { answer = d.MessageBox("Created!", "Message", MB_OK | MB_ICONINFORMATION); };
    dialog.DoModal();
    EXPECT_EQ(answer, IDOK);
    ASSERT_EQ(screen.MessageBoxes().size(), 1u);
    EXPECT_EQ(screen.MessageBoxes()[0].text, "Created!");
}

TEST_F(WindowModel, AYesNoBoxSaysWhichButtonWasChosenAndEscapeSaysNo) {
    std::vector<int> answers;
    std::vector<std::string> buttons;
    screen.Script([&](User& user) {
        user.Click(kButton);
        // The captions are read while the first box is open, since its buttons exist only as long
        // as it does.
        buttons = {user.Text(IDYES), user.Text(IDNO)};
        EXPECT_EQ(user.FocusId(), IDYES) << "Yes is the first button";
        user.AnswerMessageBox(IDYES);
        user.Click(kButton);
        user.AnswerMessageBox(IDNO);
        user.Click(kButton);
        // The first Escape answers the third box with No, and the second one closes the dialog
        // beneath it.
        user.Press(VK_ESCAPE);
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog;
    dialog.onButton = [&](TestDialog& d) {
        answers.push_back(d.MessageBox("Create it?", "Message.", MB_YESNO | MB_ICONQUESTION));
    };
    dialog.DoModal();
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(answers, (std::vector<int>{IDYES, IDNO, IDNO}));
}

TEST_F(WindowModel, NestedDialogsEndInnermostFirst) {
    std::vector<std::string> captions;
    screen.Script([&](User& user) {
        user.Click(kButton);  // opens a second dialog over the first
        captions.push_back(user.Caption());
        user.Press(VK_ESCAPE);
        captions.push_back(user.Caption());
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog;
    // The inner dialog runs within the outer one's button handler, and the outer script goes on to
    // drive it, so it needs no script of its own.
    dialog.onButton = [](TestDialog&) { TestDialog(kDefaultButtonDialog).DoModal(); };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(captions, (std::vector<std::string>{"Default", "Test"}));
}

// What a screen hands the window on top when the user aims at one under it.
TEST_F(WindowModel, AWindowUnderModalOnesHandsItsInputToTheInnermost) {
    HWND outer = nullptr, inner = nullptr, box = nullptr;
    // The modal window found above each of the three at one moment. Handles not yet opened are
    // still null, and closed ones are stale, so the checks below use only the entries whose window
    // existed at that look.
    struct Seen {
        HWND aboveOuter, aboveInner, aboveBox;
    };
    std::vector<Seen> seen;
    auto look = [&](User& user) {
        // The five looks are: the first dialog alone, with the second over it, with the box over
        // both, after the box is answered, and after the second has closed.
        seen.push_back(user.Run([&] {
            return Seen{platform::win::ModalWindowAbove(outer), platform::win::ModalWindowAbove(inner),
                        platform::win::ModalWindowAbove(box)};
        }));
    };
    screen.Script([&](User& user) {
        outer = user.Dialog();
        look(user);
        user.Click(kButton);  // a second dialog over the first
        inner = user.Dialog();
        look(user);
        // The owner's controls take neither the focus nor clicks meanwhile.
        EXPECT_TRUE(user.Run([&] {
            const HWND before = platform::win::FindWindow(outer)->focus;
            // These calls aim straight at the owner's edit, because the User's own clicks go to
            // the window on top. Both the focus the owner remembers and the actual focus are
            // checked, as either could change without the other.
            platform::win::input::FocusControl(GetDlgItem(outer, kEdit));
            platform::win::input::Click(GetDlgItem(outer, kEdit));
            return platform::win::FindWindow(outer)->focus == before && GetFocus() != GetDlgItem(outer, kEdit);
        }));
        user.Click(kButton);  // a message box over both
        box = user.Dialog();
        look(user);
        user.MessageBox();
        look(user);
        user.Press(VK_ESCAPE);
        look(user);
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog;
    dialog.onButton = [](TestDialog&) {
        // The second dialog has the same template as the first, so a click on kButton works in
        // whichever of them is on top.
        TestDialog second;
        second.onButton = [](TestDialog& d) { d.MessageBox("Over both", "Message", MB_OK); };
        second.DoModal();
    };
    dialog.DoModal();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].aboveOuter, nullptr);  // alone: its input is its own
    EXPECT_EQ(seen[1].aboveOuter, inner);
    EXPECT_EQ(seen[1].aboveInner, nullptr);
    EXPECT_EQ(seen[2].aboveOuter, box);
    EXPECT_EQ(seen[2].aboveInner, box);
    EXPECT_EQ(seen[2].aboveBox, nullptr);
    EXPECT_EQ(seen[3].aboveOuter, inner);  // the box has gone
    EXPECT_EQ(seen[3].aboveInner, nullptr);
    EXPECT_EQ(seen[4].aboveOuter, nullptr);
}

// A quit (the program asked to end by a signal) ends every modal loop as if
// cancelled, innermost first, also one opened while they unwind; the
// outermost takes it, and a loop after that runs as any other.
TEST_F(WindowModel, AQuitEndsEveryModalLoopAsIfCancelled) {
    screen.Script([&](User& user) {
        user.Click(kButton);  // a second dialog over the first
        user.Click(kButton);  // a message box over both
        EXPECT_EQ(user.Caption(), "Message");
        // Posted from another thread, as a signal handler may run on any.
        std::thread signal([] { platform::win::PostQuit(); });
        signal.join();
        user.Settle();
    });
    // The zeros differ from IDCANCEL, so a call that did not return its result would show. Escape
    // answers a Yes/No box with IDNO, so IDCANCEL from the first box points to the quit and not to
    // a key.
    INT_PTR boxAnswer = 0, secondResult = 0, boxWhileUnwinding = 0;
    TestDialog dialog;
    dialog.onButton = [&](TestDialog&) {
        TestDialog second;
        second.onButton = [&](TestDialog& d) { boxAnswer = d.MessageBox("Over both", "Message", MB_YESNO); };
        secondResult = second.DoModal();
        // Opened after the second dialog has ended but before the first one has, while the quit is
        // still pending. It has to end by itself, as the script gives it no answer.
        boxWhileUnwinding = dialog.MessageBox("Saving", "Message", MB_OK);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(boxAnswer, IDCANCEL);
    EXPECT_EQ(secondResult, IDCANCEL);
    EXPECT_EQ(boxWhileUnwinding, IDCANCEL);
    // The outermost loop must have used up the quit. Were it still pending, the dialog below would
    // be cancelled at once instead of returning the 7 posted to it.
    EXPECT_FALSE(platform::win::QuitPending());

    screen.Script([&](User& user) {
        PostMessage(user.Dialog(), WM_APP, 7, 0);
        user.Settle();
    });
    TestDialog after;
    EXPECT_EQ(after.DoModal(), 7);
}

TEST_F(WindowModel, PostMessageFromAnotherThreadWakesTheModalLoop) {
    HWND target = nullptr;
    screen.Script([&](User& user) {
        target = user.Dialog();
        // The script's own thread is not the program's: post from a third one.
        std::thread poster([&] { PostMessage(target, WM_APP, 7, 0); });
        poster.join();
        user.Settle();
    });
    TestDialog dialog;
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_EQ(dialog.events, std::vector<std::string>{"posted 7"});
}

TEST_F(WindowModel, TimersFireOnTheClockAndDieWithTheirWindow) {
    screen.Script([&](User& user) {
        // Time moves only as the script advances it, so the order of the ticks is exact. By 350 ms
        // timer 1 has fired at 100, 200 and 300 and timer 2 at 150 and 300, with timer 1 first
        // where both are due. The next 300 ms add 400, 500 and 600 for timer 1 alone.
        user.Advance(350);
        const HWND hwnd = user.Dialog();
        user.Run([&] { KillTimer(hwnd, 2); });
        user.Advance(300);
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog;
    dialog.onInit = [](TestDialog& d) {
        d.SetTimer(1, 100, nullptr);
        d.SetTimer(2, 150, nullptr);
        d.SetTimer(3, 1000, nullptr);  // never due before the dialog closes
    };
    dialog.DoModal();
    // 1 every 100 ms, 2 every 150 ms until killed at 350 ms, to 650 ms.
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"timer 1", "timer 2", "timer 1", "timer 1", "timer 2", "timer 1",
                                                       "timer 1", "timer 1"}));
    EXPECT_EQ(platform::win::NextTimerDue(), std::nullopt) << "the closed dialog's timers are gone";
}

TEST_F(WindowModel, OnlyTheUsersSelectionNotifiesTheDialog) {
    CListBox list;
    std::vector<std::string> texts;
    screen.Script([&](User& user) {
        const HWND hwnd = user.Control(kList);
        user.Run([&] {
            list.Attach(hwnd);
            list.AddString("first");
            list.AddString("second");
            list.AddString("third");
            // Selects "second" from code, which must log nothing. The user's choice of entry 0
            // afterwards accounts for the single "selection" expected at the end.
            list.SetCurSel(1);
        });
        user.SelectEntry(kList, 0);
        user.Run([&] {
            EXPECT_EQ(list.GetCurSel(), 0);
            list.DeleteString(0);
            EXPECT_EQ(list.GetCurSel(), LB_ERR) << "no entry is selected after a deletion";
            for (int i = 0; i < list.GetCount(); ++i) {
                char entry[16] = {};
                // GetText is given no buffer size, so the length is checked first. At most 15
                // characters fit in the 16 bytes together with the closing zero.
                ASSERT_LT(list.GetTextLen(i), int(sizeof entry));
                list.GetText(i, entry);
                texts.emplace_back(entry);
            }
        });
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog;
    dialog.DoModal();
    EXPECT_EQ(dialog.events, std::vector<std::string>{"selection"}) << "SetCurSel sends no notification";
    EXPECT_EQ(texts, (std::vector<std::string>{"second", "third"}));
}

TEST_F(WindowModel, AFileDialogIsAnsweredByTheScript) {
    screen.Script([&](User& user) {
        user.Click(kButton);
        // Answers the waiting file dialog with this path and returns what the program asked for;
        // std::nullopt stands for a cancelled dialog.
        const auto request = user.FileDialog(std::string("/models/hero/move.ks"));
        ASSERT_EQ(request.filters.size(), 1u);
        EXPECT_EQ(request.filters[0].second, "*.ks");
        EXPECT_EQ(user.Text(kEdit), "/models/hero/move.ks");
        user.Click(kButton);
        user.FileDialog(std::nullopt);
        EXPECT_EQ(user.Text(kEdit), "/models/hero/move.ks") << "a cancelled dialog changes nothing";
        user.Press(VK_ESCAPE);
    });
    TestDialog dialog;
    dialog.onButton = [](TestDialog& d) {
        platform::screen::FileRequest request;
        request.filters = {{"Kinestrip Files *.ks", "*.ks"}};
        // A cancelled dialog gives an empty optional, so the edit keeps the path from the first
        // choice.
        if (auto path = platform::screen::CurrentScreen().ChooseFile(request))
            ::SetWindowText(::GetDlgItem(d.m_hWnd, kEdit), path->c_str());
    };
    dialog.DoModal();
}

TEST_F(WindowModel, AScriptThatLeavesADialogOpenFailsAndTheDialogCloses) {
    screen.Script([](User& user) { user.Type(kEdit, "left open"); });
    INT_PTR result = 0;
    // The failure is expected, but DoModal must still return, since otherwise the whole test run
    // would hang here. The result starts at 0, so IDCANCEL shows that the dialog was closed as if
    // cancelled.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(result = TestDialog().DoModal(),
                                           "the script ended while \"Test\" was still open");
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(WindowModel, ADialogWithNoScriptFailsAndCloses) {
    INT_PTR result = 0;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(result = TestDialog().DoModal(), "the test gave no script");
    EXPECT_EQ(result, IDCANCEL);
}

TEST(Headless, AScriptThatNoDialogPlayedFails) {
    // The screen is created and destroyed inside the macro because the failure is raised when it
    // goes away. The fixture's screen would outlive the macro, and its failure would count against
    // the test.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            TestScreen screen;
            screen.Script([](User&) {});
        },
        "no dialog ran");
}

TEST_F(WindowModel, TypedTextReachesDataExchange) {
    CString saved, itemText;
    class ExchangingDialog : public TestDialog {
    public:
        explicit ExchangingDialog(CString& target) : target_(target) {}

    protected:
        // One line serves both directions, and pDX says which. The text is copied from the edit to
        // target_ when OK saves the data, so saved has to outlive the dialog.
        void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kEdit, target_); }
        CString& target_;
    } dialog(saved);
    // Reads the edit while the dialog is still open, apart from the data exchange, which has not
    // yet saved anything when the button is pressed.
    dialog.onButton = [&](TestDialog& d) { d.GetDlgItem(kEdit)->GetWindowText(itemText); };
    screen.Script([&](User& user) {
        user.Type(kEdit, "hero");
        user.Click(kButton);
        user.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(saved, "hero") << "OK saves the dialog's data";
    EXPECT_EQ(itemText, "hero") << "GetDlgItem stands for the control";
}

TEST_F(WindowModel, ADialogObjectRunTwiceBindsItsControlsAfresh) {
    class BindingDialog : public TestDialog {
    public:
        CEdit edit;

    protected:
        // Binds the member to the edit of the window now being opened. The member outlives that
        // window, so the second run must replace a binding to a control that no longer exists.
        void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kEdit, edit); }
    } dialog;
    for (const char* text : {"first", "second"}) {
        std::string shown;
        screen.Script([&](User& user) {
            user.Type(kEdit, text);
            // Read through the bound member and not by the control's identifier, so a binding left
            // over from the first run would not give "second".
            shown = user.Run([&] {
                char buffer[16] = {};
                dialog.edit.GetWindowText(buffer, sizeof buffer);
                return std::string(buffer);
            });
            user.Press(VK_ESCAPE);
        });
        dialog.DoModal();
        EXPECT_EQ(shown, text);
    }
}

TEST(WindowText, CopiesAtMostTheBufferLessOneAndAZero) {
    platform::win::NewWindow fields(platform::win::WindowClass::Edit);
    fields.text = "a text longer than the buffer";
    const HWND edit = platform::win::CreateWindowRecord(std::move(fields));
    char buffer[12];
    // The filler makes any byte written visible. With a size of 8, seven characters and a zero
    // fill bytes 0 to 7, so byte 8 must still be '#'.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetWindowText(edit, buffer, 8), 7);
    EXPECT_STREQ(buffer, "a text ");
    EXPECT_EQ(buffer[8], '#') << "nothing is written past the given size";
    EXPECT_EQ(GetWindowText(edit, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'a') << "a size of 0 writes nothing";
    DestroyWindow(edit);
    EXPECT_EQ(GetWindowText(edit, buffer, 8), 0) << "a destroyed window has no text";
}

}  // namespace

namespace {

// A timer procedure is a plain function and cannot capture, so it records into a global, which the
// test clears before use.
std::vector<UINT_PTR> procedureTicks;
void CountTick(HWND, UINT, UINT_PTR id, DWORD) { procedureTicks.push_back(id); }

TEST_F(WindowModel, ATimerOfNoWindowGetsItsOwnIdentifierAndCallsItsProcedure) {
    procedureTicks.clear();
    UINT_PTR first = 0, again = 0, second = 0;
    screen.Script([&](User& user) {
        user.Run([&] {
            // With no window, the 5 asked for is not used as the identifier: first and second both
            // ask for it and get different ones. Only the returned identifier can reset or stop
            // such a timer.
            first = SetTimer(nullptr, 5, 100, CountTick);
            again = SetTimer(nullptr, first, 100, CountTick);  // resets, keeps its identifier
            second = SetTimer(nullptr, 5, 250, CountTick);
        });
        // Within 300 ms the first timer fires at 100, 200 and 300 and the second at 250, which
        // gives the order first, first, second, first.
        user.Advance(300);
        user.Run([&] {
            // These timers belong to no window, so closing the dialog is no way to stop them. The
            // further 300 ms that follow show that no tick comes after the kill.
            KillTimer(nullptr, first);
            KillTimer(nullptr, second);
        });
        user.Advance(300);
        user.Press(VK_ESCAPE);
    });
    TestDialog().DoModal();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(again, first);
    EXPECT_NE(second, first);
    EXPECT_EQ(procedureTicks, (std::vector<UINT_PTR>{first, first, second, first}));
}

}  // namespace

namespace {

// A screen that only counts how often a poster woke it.
class WakeCounter : public platform::screen::Screen {
public:
    void WaitForInput(std::optional<std::uint64_t>) override {}
    void Wake() override { ++wakes; }
    std::uint64_t NowMs() override { return 0; }
    // Wake may be called on the thread that posts while the test's thread owns the screen, hence
    // the atomic.
    std::atomic<int> wakes{0};
};

TEST(MessageQueue, AnotherThreadMayPostWhileTheScreenComesAndGoes) {
    // Names no window: the messages are only queued and dropped.
    const auto target = reinterpret_cast<HWND>(std::uintptr_t(1));
    constexpr int kPosts = 1000000;
    std::atomic<int> posted{0};
    std::thread poster([&] {
        // Only this thread changes the counter, and the test's thread reads it to know when to
        // stop replacing screens.
        for (; posted < kPosts; ++posted) PostMessage(target, WM_APP, 0, 0);
    });
    // Screens come and go for as long as the other thread posts.
    while (posted < kPosts) {
        WakeCounter passing;
        platform::screen::InstallScreen(&passing);
        // The screen must be taken out before it is destroyed at the end of this pass. Once this
        // call returns, no post on the other thread may still be using it, and the loop is there
        // to provoke that overlap.
        platform::screen::InstallScreen(nullptr);
    }
    poster.join();
    // Empties the queue of this handle's messages, so the flood is not left behind for the tests
    // that run later.
    platform::win::DropMessagesFor(target);

    WakeCounter screen;
    platform::screen::InstallScreen(&screen);
    PostMessage(target, WM_APP, 0, 0);
    // Takes the local screen out again before it goes out of scope; the one post made while it was
    // installed must have woken it exactly once.
    platform::screen::InstallScreen(nullptr);
    platform::win::DropMessagesFor(target);
    EXPECT_EQ(screen.wakes, 1);
}

}  // namespace
