// The list box as a dialog sees it: entries in the order added, whole texts,
// the selection, and which changes notify the parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/mfc.h"
#include "platform/win/Input.h"
#include "platform/win/ListBox.h"
#include "platform/win/Window.h"

namespace {

using platform::win::NewWindow;
using platform::win::WindowClass;

// Drives a CListBox over real window records and reads back what a dialog would read. The fixture
// builds a popup dialog that records its WM_COMMAND messages and a child list attached to the
// wrapper. Program changes go through the wrapper's calls, while the user's clicks, keys and
// scrolling go through the input functions and ListBoxKey. The later tests fill a scrolled list,
// change it and check which entry ends up in the top row.
constexpr int kListId = 1019;

class ListBox : public ::testing::Test {
protected:
    void SetUp() override {
        NewWindow dialogSpec(WindowClass::Dialog);
        dialogSpec.style = WS_POPUP;
        dialogSpec.rect = {0, 0, 200, 200};
        // The procedure captures the fixture, so the dialog must be gone before the fixture is;
        // TearDown sees to that. The recorded wParam holds the control's id in its low word and
        // the notification code in its high word.
        dialogSpec.procedure = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == WM_COMMAND) notifications.push_back(wParam);
            return 0;
        };
        dialog = platform::win::CreateWindowRecord(std::move(dialogSpec));
        NewWindow listSpec(WindowClass::ListBox);
        listSpec.id = kListId;
        // LBS_NOTIFY is what makes a list box report LBN_SELCHANGE to its parent. Without
        // LBS_SORT, entries stay in the order added.
        listSpec.style = WS_CHILD | WS_VISIBLE | LBS_NOTIFY | WS_TABSTOP;
        listSpec.rect = {0, 0, 100, 100};
        listSpec.parent = dialog;
        list.Attach(platform::win::CreateWindowRecord(std::move(listSpec)));
        ShowWindow(dialog, SW_SHOW);
    }
    void TearDown() override {
        // Detached first, so that the wrapper holds no handle to a child that is destroyed along
        // with its parent.
        list.Detach();
        DestroyWindow(dialog);
    }

    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            entries.push_back(text.Str());
        }
        return entries;
    }

    HWND dialog = nullptr;
    CListBox list;
    std::vector<WPARAM> notifications;
};

TEST_F(ListBox, KeepsEntriesInTheOrderAddedWithRepeats) {
    EXPECT_EQ(list.AddString("zebra.bmp"), 0);
    // Sorted, "apple.bmp" would land at 0; index 1 shows that it was appended.
    EXPECT_EQ(list.AddString("apple.bmp"), 1);
    EXPECT_EQ(list.AddString("zebra.bmp"), 2);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"zebra.bmp", "apple.bmp", "zebra.bmp"}));
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
}

TEST_F(ListBox, GivesLongEntriesWhole) {
    // 1 + 400 + 4 = 405 characters, well over MAX_PATH (260).
    const std::string longPath = "/" + std::string(400, 'p') + ".bmp";
    list.AddString(longPath.c_str());
    EXPECT_EQ(list.GetTextLen(0), int(longPath.size()));
    CString text;
    list.GetText(0, text);
    EXPECT_EQ(text.Str(), longPath);
    // One more than the length, for the terminating NUL that GetText writes but does not count.
    std::vector<char> buffer(longPath.size() + 1);
    EXPECT_EQ(list.GetText(0, buffer.data()), int(longPath.size()));
    EXPECT_EQ(std::string(buffer.data()), longPath);
}

TEST_F(ListBox, DeletingMovesTheLaterEntriesUpAndClearsTheSelection) {
    for (const char* name : {"a", "b", "c"}) list.AddString(name);
    list.SetCurSel(2);
    // The result is the number of entries left. The selected "c" is still there, now at index 1,
    // yet the selection is cleared rather than moved with it.
    EXPECT_EQ(list.DeleteString(0), 2);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
}

TEST_F(ListBox, ItemDataGoesWithItsEntry) {
    for (const char* name : {"a", "b", "c"}) list.AddString(name);
    EXPECT_EQ(list.GetItemData(1), 0u);
    EXPECT_EQ(list.SetItemData(1, 11), 0);
    EXPECT_EQ(list.SetItemData(2, 22), 0);
    // "b" and "c" move to 0 and 1 and take 11 and 22 with them. The "d" added next gets index 2,
    // where 22 used to be, and must start from 0.
    list.DeleteString(0);
    EXPECT_EQ(list.GetItemData(0), 11u);
    EXPECT_EQ(list.GetItemData(1), 22u);
    list.AddString("d");
    EXPECT_EQ(list.GetItemData(2), 0u);
    EXPECT_EQ(list.SetItemData(3, 33), LB_ERR);
    // The error comes back as item data, so a stored value equal to DWORD_PTR(LB_ERR) could not be
    // told from a failure.
    EXPECT_EQ(list.GetItemData(3), DWORD_PTR(LB_ERR));
    list.ResetContent();
    list.AddString("e");
    EXPECT_EQ(list.GetItemData(0), 0u);
}

TEST_F(ListBox, RefusesIndicesOutsideTheList) {
    list.AddString("a");
    list.SetCurSel(0);
    EXPECT_EQ(list.DeleteString(1), LB_ERR);
    // -1 arrives as the largest UINT, which must count as past the end and not as the last entry.
    EXPECT_EQ(list.DeleteString(UINT(-1)), LB_ERR);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(list.GetTextLen(1), LB_ERR);
    char buffer[8] = "kept";
    EXPECT_EQ(list.GetText(1, buffer), LB_ERR);
    EXPECT_STREQ(buffer, "kept");
    CString text("kept");
    list.GetText(-1, text);
    // The two forms of GetText fail differently: the character buffer keeps its content, the
    // CString is emptied.
    EXPECT_EQ(text, "");
    // A refused index still has an effect: the selection at 0 is lost.
    EXPECT_EQ(list.SetCurSel(5), LB_ERR);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
}

TEST_F(ListBox, OnlyTheUsersSelectionNotifiesTheParent) {
    for (const char* name : {"a", "b", "c"}) list.AddString(name);
    EXPECT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    list.AddString("d");
    list.DeleteString(3);
    EXPECT_TRUE(notifications.empty());

    // The same change made as the user makes it sends exactly one message, where the program's
    // calls above sent none.
    platform::win::input::SelectListEntry(list.m_hWnd, 2);
    EXPECT_EQ(list.GetCurSel(), 2);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(LOWORD(notifications[0]), kListId);
    EXPECT_EQ(HIWORD(notifications[0]), LBN_SELCHANGE);
}

// The list of the fixture, 100 pixels tall, shows seven entries at once.
constexpr int kRowsInSight = 7;

// Append takes no position, so Apply ignores `at` for it.
enum class Change { Delete, Insert, Append };

struct TopCase {
    const char* what;
    int entries;
    int top;    // scrolled there by the user
    int caret;  // LB_ERR: none
    Change change;
    int at;     // where entries go or from where they are removed, one by one
    int count;  // how many
    int expectedTop;
};

// Whether the entries fill the rows in sight and the caret is among them.
::testing::AssertionResult InSight(int top, int count, int caret) {
    // With 20 entries the top may be 0 to 13; with seven or fewer only 0.
    if (top < 0 || top > std::max(0, count - kRowsInSight))
        return ::testing::AssertionFailure() << "top " << top << " leaves rows empty below " << count << " entries";
    if (caret >= 0 && (caret < top || caret >= top + kRowsInSight))
        return ::testing::AssertionFailure() << "the caret " << caret << " is out of sight from top " << top;
    return ::testing::AssertionSuccess();
}

class ListTop : public ListBox {
protected:
    // Expects an empty list. The caret must lie within the rows shown from `top`, or selecting it
    // would scroll the list and the last check would fail. That check ends only Fill, not the test
    // that called it.
    void Fill(int entries, int top, int caret) {
        for (int i = 0; i < entries; ++i) list.AddString(std::to_string(i).c_str());
        platform::win::input::ListShown(list.m_hWnd, top, kRowsInSight);
        if (caret != LB_ERR) list.SetCurSel(caret);
        ASSERT_EQ(list.GetTopIndex(), top);
    }
    // The index stays the same on each pass: deleting five times at 15 removes the original
    // entries 15 to 19, and inserting four times at 0 moves the old entries down by four.
    void Apply(Change change, int at, int count) {
        for (int i = 0; i < count; ++i) {
            if (change == Change::Delete) list.DeleteString(UINT(at));
            if (change == Change::Insert) list.InsertString(at, "new");
            if (change == Change::Append) list.AddString("new");
        }
    }
};

TEST_F(ListTop, StaysFilledAndKeepsTheCaretInSight) {
    // In the first case 15 entries remain, so the top drops from 13 to 15 - 7 = 8. Where four
    // entries go in before caret 11, the caret becomes 15 and the top 15 - 7 + 1 = 9, which puts
    // it in the last row.
    const TopCase cases[] = {
        {"the last entries removed under a list scrolled to its end", 20, 13, LB_ERR, Change::Delete, 15, 5, 8},
        {"entries removed below the rows in sight", 20, 5, LB_ERR, Change::Delete, 15, 3, 5},
        {"entries removed above the rows in sight", 20, 5, LB_ERR, Change::Delete, 0, 3, 5},
        {"a short list emptied", 5, 0, LB_ERR, Change::Delete, 0, 5, 0},
        {"entries added to a list at its top", 3, 0, LB_ERR, Change::Append, 0, 30, 0},
        {"entries inserted before the caret push it out of sight", 20, 5, 11, Change::Insert, 0, 4, 9},
        {"entries inserted after the caret", 20, 5, 6, Change::Insert, 15, 4, 5},
    };
    for (const TopCase& c : cases) {
        SCOPED_TRACE(c.what);
        list.ResetContent();
        Fill(c.entries, c.top, c.caret);
        Apply(c.change, c.at, c.count);
        EXPECT_EQ(list.GetTopIndex(), c.expectedTop);
        EXPECT_TRUE(InSight(list.GetTopIndex(), list.GetCount(), list.GetCurSel()));
    }
}

TEST_F(ListTop, EntriesAddedAfterAScrolledListWasEmptiedShowFromTheTop) {
    Fill(36, 29, LB_ERR);
    Apply(Change::Delete, 0, 36);
    // Eight entries would also allow a top of 1, so merely limiting the old top of 29 to the new
    // count would not pass.
    Apply(Change::Append, 0, 8);
    EXPECT_EQ(list.GetTopIndex(), 0);
}

TEST_F(ListTop, EveryRemovalAndInsertionAtEveryPositionLeavesTheListFilled) {
    constexpr int kEntries = 12;
    for (int top = 0; top <= kEntries - kRowsInSight; ++top) {
        for (int at = 0; at <= kEntries; ++at) {
            for (int caret : {LB_ERR, top, top + kRowsInSight - 1}) {
                for (Change change : {Change::Delete, Change::Insert}) {
                    // Index 12 is one past the last entry: an insertion there appends, but there
                    // is nothing to delete.
                    if (change == Change::Delete && at == kEntries) continue;
                    SCOPED_TRACE(::testing::Message() << "top " << top << ", at " << at << ", caret " << caret
                                                      << (change == Change::Delete ? ", removed" : ", inserted"));
                    list.ResetContent();
                    Fill(kEntries, top, caret);
                    Apply(change, at, 1);
                    const int shownTop = list.GetTopIndex();
                    EXPECT_TRUE(InSight(shownTop, list.GetCount(), list.GetCurSel()));
                    // It moves only as far as it must: from where it was, or
                    // to the lowest top the entries fill, or to the caret.
                    const int lowest = std::max(0, list.GetCount() - kRowsInSight);
                    const int caretNow = list.GetCurSel();
                    // With top 0 and caret 6, an insertion at 0 moves the caret to 7 and the top
                    // to 1. With top 5, a deletion leaves 11 entries and the top falls to 4.
                    EXPECT_TRUE(shownTop == top || shownTop == lowest ||
                                (caretNow >= 0 && shownTop == caretNow - kRowsInSight + 1))
                        << "top " << shownTop;
                }
            }
        }
    }
}

TEST_F(ListTop, KeysAndClicksScrollTheCaretIntoSight) {
    Fill(30, 0, LB_ERR);
    platform::win::input::SelectListEntry(list.m_hWnd, 0);
    EXPECT_TRUE(platform::win::ListBoxKey(*platform::win::FindWindow(list.m_hWnd), VK_END, {}));
    EXPECT_EQ(list.GetTopIndex(), 30 - kRowsInSight);
    EXPECT_TRUE(platform::win::ListBoxKey(*platform::win::FindWindow(list.m_hWnd), VK_HOME, {}));
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SetCurSel(20);
    // From top 0 the list scrolls down just enough to show entry 20 in its last row, so the top is
    // 14.
    EXPECT_EQ(list.GetTopIndex(), 20 - kRowsInSight + 1);
}

}  // namespace
