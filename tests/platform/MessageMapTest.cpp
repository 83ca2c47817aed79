// Message maps: a class's own entries, its bases' entries, and what no
// entry takes going to the default handling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc.h"
#include "platform/win/Window.h"

namespace {

// The handlers of both classes append here. SendMessage returns only after the handler has run, so
// a test can read the list straight after sending, provided it cleared the list before.
std::vector<std::string> calls;

class Base : public CWnd {
public:
    void Create() {
        platform::win::NewWindow fields(platform::win::WindowClass::Dialog);
        fields.text = "before";
        // HandleMessagesOf ties the new window to this object; from then on messages to the window
        // go through the object's message map.
        HandleMessagesOf(platform::win::CreateWindowRecord(std::move(fields)));
    }

protected:
    void OnFirst() { calls.push_back("base first"); }
    void OnSecond() { calls.push_back("base second"); }
    void OnTimer(UINT id) { calls.push_back("base timer " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

// The second name is the class whose map is searched when this one has no matching entry.
BEGIN_MESSAGE_MAP(Base, CWnd)
    ON_BN_CLICKED(100, OnFirst)
    ON_BN_CLICKED(101, OnSecond)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class Derived : public Base {
protected:
    // OnFirst is not virtual and only hides the base's function. The derived one runs because the
    // derived map is searched first.
    void OnFirst() { calls.push_back("derived first"); }
    void OnChange() { calls.push_back("derived change"); }
    void OnSysCommand(UINT command, LPARAM) { calls.push_back("derived syscommand " + std::to_string(command)); }
    DECLARE_MESSAGE_MAP()
};

// Control 100 appears twice: an entry matches on the control and its notification code together,
// so a click and a change reach different handlers.
BEGIN_MESSAGE_MAP(Derived, Base)
    ON_BN_CLICKED(100, OnFirst)
    ON_EN_CHANGE(100, OnChange)
    ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

struct Dispatch {
    UINT message;
    WPARAM wParam;
    const char* handledBy;  // nullptr: no handler
};

TEST(MessageMap, TheMostDerivedEntryWinsAndBasesAnswerTheRest) {
    const Dispatch dispatches[] = {
        {WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), "derived first"},
        {WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), "base second"},
        {WM_COMMAND, MAKEWPARAM(100, EN_CHANGE), "derived change"},
        {WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), nullptr},
        {WM_COMMAND, MAKEWPARAM(101, EN_CHANGE), nullptr},
        {WM_TIMER, 9, "base timer 9"},
        {WM_SYSCOMMAND, 0x10, "derived syscommand 16"},
    };
    Derived window;
    window.Create();
    for (const Dispatch& d : dispatches) {
        // Without this, a message that nobody handles would seem handled by the call left from the
        // round before.
        calls.clear();
        window.SendMessage(d.message, d.wParam, 0);
        if (d.handledBy)
            EXPECT_EQ(calls, std::vector<std::string>{d.handledBy}) << d.message << " " << d.wParam;
        else
            EXPECT_TRUE(calls.empty()) << d.message << " " << d.wParam;
    }
}

TEST(MessageMap, MessagesWithoutAnEntryGetTheDefaultHandling) {
    Derived window;
    window.Create();
    // Neither map has an entry for setting the text, so only the default handling can replace the
    // "before" given in Create.
    window.SetWindowText("after");
    CString text;
    window.GetWindowText(text);
    EXPECT_EQ(text, "after");
}

TEST(MessageMap, DestroyingTheWindowDetachesTheObject) {
    Derived window;
    window.Create();
    // The handle is saved because DestroyWindow clears m_hWnd, and the last check still needs it.
    const HWND hwnd = window.m_hWnd;
    EXPECT_TRUE(window.DestroyWindow());
    EXPECT_EQ(window.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
