// The list box as a dialog sees it: entries in the order added, whole texts,
// the selection, and which changes notify the parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"

namespace {

using platform::win::WindowClass;
using platform::win::NewWindow;

constexpr int kListId = 1019;

class ListBox : public ::testing::Test {
protected:
    void SetUp() override {
        NewWindow dialogSpec(WindowClass::Dialog);
        dialogSpec.style = WS_POPUP;
        dialogSpec.rect = {0, 0, 200, 200};
        dialogSpec.procedure = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == WM_COMMAND) notifications.push_back(wParam);
            return 0;
        };
        dialog = platform::win::CreateWindowRecord(std::move(dialogSpec));
        NewWindow listSpec(WindowClass::ListBox);
        listSpec.id = kListId;
        listSpec.style = WS_CHILD | WS_VISIBLE | LBS_NOTIFY | WS_TABSTOP;
        listSpec.rect = {0, 0, 100, 100};
        listSpec.parent = dialog;
        list.Attach(platform::win::CreateWindowRecord(std::move(listSpec)));
        ShowWindow(dialog, SW_SHOW);
    }
    void TearDown() override {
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
    EXPECT_EQ(list.AddString("apple.bmp"), 1);
    EXPECT_EQ(list.AddString("zebra.bmp"), 2);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"zebra.bmp", "apple.bmp", "zebra.bmp"}));
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
}

TEST_F(ListBox, GivesLongEntriesWhole) {
    const std::string longPath = "/" + std::string(400, 'p') + ".bmp";
    list.AddString(longPath.c_str());
    EXPECT_EQ(list.GetTextLen(0), int(longPath.size()));
    CString text;
    list.GetText(0, text);
    EXPECT_EQ(text.Str(), longPath);
    std::vector<char> buffer(longPath.size() + 1);
    EXPECT_EQ(list.GetText(0, buffer.data()), int(longPath.size()));
    EXPECT_EQ(std::string(buffer.data()), longPath);
}

TEST_F(ListBox, DeletingMovesTheLaterEntriesUpAndClearsTheSelection) {
    for (const char* name : {"a", "b", "c"}) list.AddString(name);
    list.SetCurSel(2);
    EXPECT_EQ(list.DeleteString(0), 2);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
}

TEST_F(ListBox, ItemDataGoesWithItsEntry) {
    for (const char* name : {"a", "b", "c"}) list.AddString(name);
    EXPECT_EQ(list.GetItemData(1), 0u);
    EXPECT_EQ(list.SetItemData(1, 11), 0);
    EXPECT_EQ(list.SetItemData(2, 22), 0);
    list.DeleteString(0);
    EXPECT_EQ(list.GetItemData(0), 11u);
    EXPECT_EQ(list.GetItemData(1), 22u);
    list.AddString("d");
    EXPECT_EQ(list.GetItemData(2), 0u);
    EXPECT_EQ(list.SetItemData(3, 33), LB_ERR);
    EXPECT_EQ(list.GetItemData(3), DWORD_PTR(LB_ERR));
    list.ResetContent();
    list.AddString("e");
    EXPECT_EQ(list.GetItemData(0), 0u);
}

TEST_F(ListBox, RefusesIndicesOutsideTheList) {
    list.AddString("a");
    list.SetCurSel(0);
    EXPECT_EQ(list.DeleteString(1), LB_ERR);
    EXPECT_EQ(list.DeleteString(UINT(-1)), LB_ERR);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(list.GetTextLen(1), LB_ERR);
    char buffer[8] = "kept";
    EXPECT_EQ(list.GetText(1, buffer), LB_ERR);
    EXPECT_STREQ(buffer, "kept");
    CString text("kept");
    list.GetText(-1, text);
    EXPECT_EQ(text, "");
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

    platform::win::input::SelectListEntry(list.m_hWnd, 2);
    EXPECT_EQ(list.GetCurSel(), 2);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(LOWORD(notifications[0]), kListId);
    EXPECT_EQ(HIWORD(notifications[0]), LBN_SELCHANGE);
}

}  // namespace
