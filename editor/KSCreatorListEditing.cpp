// The editor's list as the user edits it: adding pictures and strips, by the
// picture field and by dropping, removing, moving, rearranging, undo and
// redo, and the list's menu; and the list box that shows the list.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/EntrySources.h"
#include "editor/KSCreator.h"
#include "editor/PreviewMenu.h"
#include "file/NaturalOrder.h"
#include "ui/FileSelection.h"
#include "ui/WindowText.h"

using file::SortNaturally;
using kinestrip::FrameSource;

// Takes the box's order and selection into the list first, so the step works on what is on screen,
// and asks the history only after that. With nothing to undo or redo it returns before the box is
// rebuilt. ShowList and the picture then follow the list as the step left it.
void CKSCreator::UndoOrRedo(bool redo) {
    TakeListFromView();
    UndoStack& history = m_List.History();
    if (redo ? !history.CanRedo() : !history.CanUndo()) return;
    redo ? history.Redo() : history.Undo();
    ShowList();
    // The caret is below zero when the list has none, for which no entry can be shown.
    if (m_List.Caret() >= 0)
        ShowEntry(m_List.Caret());
    else
        ShowNoEntry();
}

// One chosen file only fills the picture field and waits for Add. Several skip the field and go
// straight into the list. An empty choice runs through the same path as several and changes
// nothing, since AppendEntries then gets neither entries nor a problem.
void CKSCreator::OnSelectPicture() {
    std::vector<std::string> chosen =
        SelectFiles({"Bitmap and PNG Files", "*.bmp;*.png", "Any Files", "*.*"}, "editor.folder.picture");
    if (chosen.size() == 1) {
        m_PicturePath.SetWindowText(chosen.front().c_str());
        UpdateData(TRUE);
        return;
    }
    // Several go to the list at once, as a frame sequence is numbered;
    // those that cannot be read are named.
    SortNaturally(chosen);
    std::vector<FrameSource> entries;
    std::string refused;
    for (const std::string& path : chosen) {
        // A fresh string for each file, so one file's problem is not reported again for the next.
        // The problems are joined by line breaks into the one box AppendEntries shows.
        std::string problem;
        const std::vector<FrameSource> more = EntriesFor(path, problem);
        entries.insert(entries.end(), more.begin(), more.end());
        if (!problem.empty()) refused += (refused.empty() ? "" : "\n") + problem;
    }
    AppendEntries(entries, refused, "Add");
}

void CKSCreator::OnAdd() { AddFromPictureField(); }

bool CKSCreator::AddFromPictureField() {
    const std::string path = WholeText(m_PicturePath);
    if (path.empty()) {
        MessageBox("Cannot find filename", "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    std::string problem;
    const std::vector<FrameSource> entries = EntriesFor(path, problem);
    return AppendEntries(entries, problem, "Add");
}

// Adding, dropping and opening all put their entries in here. The box is read before the
// insertion, because ShowList rebuilds it from the list and would otherwise lose a selection or a
// drag the list has not taken yet. The action and the number of entries form the text the history
// keeps for this step.
void CKSCreator::InsertEntries(const std::vector<FrameSource>& entries, int at, const std::string& action) {
    TakeListFromView();
    if (!m_List.Insert(at, entries, action + " " + EntriesText(entries.size()))) return;
    ShowList();
}

// The result tells whether there was anything to add, not whether all of it was accepted: with
// three readable files and one refused, the three go in, the box names the fourth, and the result
// is true.
bool CKSCreator::AppendEntries(const std::vector<FrameSource>& entries, const std::string& problem,
                               const std::string& action) {
    if (!entries.empty()) InsertEntries(entries, m_List.Count(), action);
    // What was refused is said also when the rest went in.
    if (!problem.empty()) MessageBox(problem.c_str(), "Error", MB_OK | MB_ICONERROR);
    return !entries.empty();
}

// Reads everything out of the drop, finds the row under the point, and inserts all the dropped
// entries there as one step of the history. Items are taken in the order the drop lists them,
// without the sorting OnSelectPicture does.
LRESULT CKSCreator::OnDropFiles(WPARAM wParam, LPARAM) {
    const auto drop = reinterpret_cast<HDROP>(wParam);
    auto itemsOf = [drop](UINT (*query)(HDROP, UINT, LPSTR, UINT)) {
        std::vector<std::string> items;
        // The index 0xFFFFFFFF asks for the number of items instead of a name.
        const UINT count = query(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // With no buffer the query returns the length without the terminating zero. The second
            // call is therefore told one character more, and its zero lands on the string's own
            // terminator.
            std::string item(query(drop, i, nullptr, 0), '\0');
            query(drop, i, item.data(), UINT(item.size() + 1));
            items.push_back(std::move(item));
        }
        return items;
    };
    const std::vector<std::string> paths = itemsOf(DragQueryFile), notFiles = itemsOf(DragQueryRefused);
    POINT at{};
    DragQueryPoint(drop, &at);
    // This releases the drop's memory, so the names and the point have to be read before it.
    DragFinish(drop);

    // Before the entry under the point; after the last one below them, or
    // when dropped beside the list.
    int insertAt = m_FileList.GetCount();
    RECT list, dialog;
    m_FileList.GetWindowRect(&list);
    ::GetWindowRect(m_hWnd, &dialog);
    // The list's offset within the dialog is taken off the point. With the list 100 right of and
    // 60 below the dialog's corner, a drop at (130, 90) becomes (30, 30) in the list.
    const POINT inList{at.x - (list.left - dialog.left), at.y - (list.top - dialog.top)};
    if (inList.x >= 0 && inList.y >= 0 && inList.x < list.right - list.left && inList.y < list.bottom - list.top) {
        const LRESULT item = m_FileList.SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(WORD(inList.x), WORD(inList.y)));
        // A high word other than zero means that no row was hit, and the index stays at the end of
        // the list.
        if (HIWORD(DWORD(item)) == 0) insertAt = LOWORD(DWORD(item));
    }
    std::vector<FrameSource> entries;
    std::string refused;
    for (const std::string& item : notFiles) refused += "\n" + item;
    for (const std::string& path : paths) {
        std::string problem;
        std::vector<FrameSource> more = EntriesFor(path, problem);
        // Named once: most problems start with the path already.
        if (!problem.empty()) refused += "\n" + (problem.starts_with(path) ? problem : path + ": " + problem);
        entries.insert(entries.end(), more.begin(), more.end());
    }
    // The index was found among the box's rows. InsertEntries takes the box's order into the list
    // before it inserts, so the index means the same place in both.
    InsertEntries(entries, insertAt, "Drop");
    if (!refused.empty()) MessageBox(("Cannot add these files:" + refused).c_str(), "Error", MB_OK | MB_ICONERROR);
    return 0;
}

FrameSource CKSCreator::SourceOf(int index) const { return m_List.At(index).source; }

void CKSCreator::OnRemove() {
    // The animation passes over one entry more; its next step wraps the index.
    // The largest index wraps at that step all the same: it need go no further.
    if (g_PreviewIndex < INT32_MAX) ++g_PreviewIndex;
    TakeListFromView();
    if (!m_List.RemoveSelected()) return;
    ShowList();
    // The entry in view may have been among those removed.
    ShowNoEntry();
}

void CKSCreator::MoveSelection(int step) {
    TakeListFromView();
    if (!m_List.MoveSelected(step)) return;
    ShowList();
    ShowEntry(m_List.Caret());
}

// Rebuilds the box from nothing, which also drops its selection and item data, so both are set
// again from the list. Changes made only in the box are lost here unless TakeListFromView ran
// first.
void CKSCreator::ShowList() {
    m_FileList.ResetContent();
    for (int i = 0; i < m_List.Count(); ++i) {
        m_FileList.AddString(m_List.TextOf(i).c_str());
        // The id travels with the row when the user drags it, which is how TakeListFromView
        // recognises the new order.
        m_FileList.SetItemData(i, DWORD_PTR(m_List.IdOf(i)));
    }
    for (const int index : m_List.Selection().selected) m_FileList.SetSel(index, TRUE);
    // Setting an entry's state last makes it the caret.
    if (const int caret = m_List.Caret(); caret >= 0) m_FileList.SetSel(caret, m_List.IsSelected(caret));
}

// The counterpart of ShowList, called before the list is edited or questioned. If the list holds
// ids 7, 8, 9 and the user dragged the last row up by one, the box yields 7, 9, 8 and Rearranged
// takes that order with the selection. When it reports no rearrangement, the selection alone is
// taken.
void CKSCreator::TakeListFromView() {
    EditorSelection selection;
    std::vector<std::uint64_t> ids;
    const int count = m_FileList.GetCount();
    for (int i = 0; i < count; ++i) {
        ids.push_back(m_FileList.GetItemData(i));
        // GetSel returns a negative value on an error, which must not count as selected.
        if (m_FileList.GetSel(i) > 0) selection.selected.push_back(i);
    }
    selection.caret = m_FileList.GetCurSel();
    if (!m_List.Rearranged(ids, selection)) m_List.Select(selection);
}

void CKSCreator::SelectForMenuAt(POINT inList) {
    const LRESULT item = m_FileList.SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(WORD(inList.x), WORD(inList.y)));
    if (HIWORD(DWORD(item)) != 0) return;
    const int index = LOWORD(DWORD(item));
    // The user's latest selection may exist only in the box, so it is taken before the test below.
    TakeListFromView();
    // The menu acts on what was clicked, as the desktop's lists do.
    if (m_List.IsSelected(index)) return;
    m_List.SelectAlone(index);
    ShowList();
    ShowEntry(index);
}

void CKSCreator::RearrangeEntries(UINT command) {
    TakeListFromView();
    bool changed = false;
    switch (command) {
        case kReverse: changed = m_List.ReverseSelected(); break;
        case kSortByName: changed = m_List.SortSelectedByName(); break;
        case kDuplicate: changed = m_List.DuplicateSelected(); break;
        case kClearList: changed = m_List.Clear(); break;
        default: break;
    }
    if (!changed) return;
    ShowList();
    // Clearing can leave the list empty, and then no entry remains for the frame to show.
    if (m_List.Empty()) ShowNoEntry();
}

void CKSCreator::ShowListMenu(POINT at) {
    // Which items are greyed depends on the selection and the history, so the list has to match
    // the box before the menu is built.
    TakeListFromView();
    const bool anySelected = m_List.SelectedCount() > 0;
    const UINT ifSelected = anySelected ? MF_STRING : MF_STRING | MF_GRAYED;
    const HMENU menu = CreatePopupMenu();
    const UndoStack& history = m_List.History();
    AppendMenu(menu, history.CanUndo() ? MF_STRING : MF_STRING | MF_GRAYED, kUndo,
               history.CanUndo() ? history.UndoText().c_str() : "Undo");
    AppendMenu(menu, history.CanRedo() ? MF_STRING : MF_STRING | MF_GRAYED, kRedo,
               history.CanRedo() ? history.RedoText().c_str() : "Redo");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, ifSelected, kMoveUp, "Move up");
    AppendMenu(menu, ifSelected, kMoveDown, "Move down");
    AppendMenu(menu, ifSelected, kRemoveEntries, "Remove");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    // Reverse and sort stay available without a selection, because they then work on the whole
    // list.
    AppendMenu(menu, MF_STRING, kReverse, "Reverse");
    AppendMenu(menu, MF_STRING, kSortByName, "Sort by name");
    AppendMenu(menu, ifSelected, kDuplicate, "Duplicate");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kOpenStrip, "Open strip...");
    AppendMenu(menu, m_List.Empty() ? MF_STRING | MF_GRAYED : MF_STRING, kClearList, "Clear list");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendPreviewChoices(menu, g_PreviewChoices);
    AppendPinItem(menu);
    // TPM_RETURNCMD makes the call return the chosen command instead of sending it to the window.
    // A menu closed without a choice returns 0, which matches no case and goes to
    // TakePreviewCommand.
    const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    switch (command) {
        case kUndo: UndoOrRedo(false); break;
        case kRedo: UndoOrRedo(true); break;
        case kMoveUp: MoveSelection(-1); break;
        case kMoveDown: MoveSelection(1); break;
        case kRemoveEntries: OnRemove(); break;
        case kReverse:
        case kSortByName:
        case kDuplicate:
        case kClearList: RearrangeEntries(command); break;
        case kOpenStrip: {
            const std::vector<std::string> strips =
                SelectFiles({"Kinestrip Files *.ks", "*.ks", "Any Files", "*.*"}, "editor.folder.strip");
            // Into an empty list, a strip is opened to be edited and made again.
            if (m_List.Empty())
                OpenStripsAsOutput(strips);
            else
                for (const std::string& strip : strips) AddStripFrames(strip);
            break;
        }
        default: TakePreviewCommand(command); break;
    }
}
