/*
 * Keeps a list box's entries, item data and selection flags as three arrays of equal length,
 * beside a caret, an anchor and a top index, all in the Window itself. Program messages change
 * this state in ListBoxProcedure; user input changes it in SelectListEntry, which ListBoxKey also
 * ends in, and in DragListSelection. Both paths pull the top index back into range and then notify
 * the screen of a list change. Only the user's paths send LBN_SELCHANGE to the parent, and only
 * with LBS_NOTIFY set.
 */
#include "platform/win/ListBox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace platform::win {
namespace {

bool SelectsMany(const Window& list) { return (list.style & LBS_EXTENDEDSEL) != 0; }

// Whether an entry is selected: in a list of extended selection its own
// flag, else whether it is the one selection.
bool IsSelected(const Window& list, int index) {
    // The index is not checked here, so the caller must have it in range.
    return SelectsMany(list) ? bool(list.listSelected[std::size_t(index)]) : index == list.listSelection;
}

// The entries changed or the caret moved: the top index keeps the list
// filled (no empty rows below the last entry while entries above are out
// of sight) and the caret's entry in sight.
void KeepInSight(Window& list) {
    const int rows = ListRowsInSight(list);
    const int count = int(list.listEntries.size());
    // First the limit that leaves no empty rows, then the caret. With 10 entries, 4 rows, top 0
    // and the caret at 7, the first clamp keeps 0 and the second, between 4 and 7, gives 4. The
    // second never undoes the first, as the caret is at most count - 1. With no caret (-1) only
    // the first applies.
    int top = std::clamp(list.listTop, 0, std::max(0, count - rows));
    const int caret = list.listSelection;
    if (caret >= 0 && caret < count) top = std::clamp(top, std::max(0, caret - rows + 1), caret);
    list.listTop = top;
}

}  // namespace

// The row count last reported through ListShown wins; until there is one, the count is worked out
// from the height less the border, rounded down to whole rows.
int ListRowsInSight(const Window& list) {
    if (list.listRowsShown > 0) return list.listRowsShown;
    const int border = (list.style & WS_BORDER) ? 1 : 0;
    return std::max(1, (list.Height() - 2 * border) / kListItemHeight);
}

LRESULT ListBoxProcedure(Window& list, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& entries = list.listEntries;
    const auto count = int(entries.size());
    // Narrowed to int so that a wParam of -1 compares as -1. Some messages below give wParam
    // another meaning: a flag for LB_SETSEL, a buffer size for LB_GETSELITEMS.
    const auto index = int(wParam);
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            // LB_INSERTSTRING at -1 appends, as LB_ADDSTRING does (the list is never sorted).
            const int at = message == LB_ADDSTRING || index == -1 ? count : index;
            if (at < 0 || at > count) return LB_ERR;
            entries.emplace(entries.begin() + at, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
            // Item data and flags must grow and shrink with the entries, since one index reads all
            // three.
            list.listItemData.insert(list.listItemData.begin() + at, 0);
            list.listSelected.insert(list.listSelected.begin() + at, false);
            // An entry put at or before the caret pushes the caret's entry down by one, and the
            // caret follows it. No caret is -1, below any position, and stays so.
            if (message == LB_INSERTSTRING && list.listSelection >= at) ++list.listSelection;
            KeepInSight(list);
            Notify(list.handle, screen::Change::List);
            return at;
        }
        case LB_DELETESTRING:
            if (index < 0 || index >= count) return LB_ERR;
            entries.erase(entries.begin() + index);
            list.listItemData.erase(list.listItemData.begin() + index);
            list.listSelected.erase(list.listSelected.begin() + index);
            // After the erase a stored index could name a different entry, so caret and anchor are
            // dropped whichever entry went. The flags of the remaining entries are kept.
            list.listSelection = LB_ERR;
            list.listAnchor = LB_ERR;
            KeepInSight(list);
            Notify(list.handle, screen::Change::List);
            return count - 1;
        case LB_RESETCONTENT:
            entries.clear();
            list.listItemData.clear();
            list.listSelected.clear();
            list.listSelection = LB_ERR;
            list.listAnchor = LB_ERR;
            list.listTop = 0;
            Notify(list.handle, screen::Change::List);
            return 0;
        case LB_SETCURSEL:
            // A list of extended selection then holds that entry alone, so
            // that a preview step's highlight works in either kind of list.
            list.listSelection = index >= 0 && index < count ? index : LB_ERR;
            // The flags are set in a single-selection list too, though IsSelected reads only the
            // caret there. An index out of range, -1 included, clears the selection.
            list.listSelected.assign(entries.size(), false);
            if (list.listSelection != LB_ERR) list.listSelected[std::size_t(index)] = true;
            list.listAnchor = list.listSelection;
            KeepInSight(list);
            Notify(list.handle, screen::Change::List);
            return index >= 0 && index < count ? index : LB_ERR;
        case LB_GETCURSEL: return list.listSelection;
        case LB_SETSEL: {
            // lParam names the entry, -1 every entry.
            if (!SelectsMany(list)) return LB_ERR;
            const int target = int(lParam);
            if (target < -1 || target >= count) return LB_ERR;
            for (int i = 0; i < count; ++i)
                if (target == -1 || i == target) list.listSelected[std::size_t(i)] = wParam != 0;
            // Setting or clearing every entry at once leaves the caret where it was.
            if (target != -1) list.listSelection = target;
            KeepInSight(list);
            Notify(list.handle, screen::Change::List);
            return 0;
        }
        case LB_ITEMFROMPOINT: {
            // Low word: the entry at the point, or the nearest; high word 1 when
            // the point is beyond the entries.
            const int y = int(short(HIWORD(DWORD(lParam))));
            const int at = y < 0 ? 0 : y / kListItemHeight;
            // Answered before the line below, which would otherwise name entry -1.
            if (count == 0) return MAKELONG(0, 1);
            return at < count ? MAKELONG(WORD(at), 0) : MAKELONG(WORD(count - 1), 1);
        }
        case LB_GETSEL: return index >= 0 && index < count ? LRESULT(IsSelected(list, index)) : LB_ERR;
        case LB_GETSELCOUNT: {
            if (!SelectsMany(list)) return LB_ERR;
            return LRESULT(std::count(list.listSelected.begin(), list.listSelected.end(), true));
        }
        case LB_GETSELITEMS: {
            if (!SelectsMany(list) || lParam == 0) return LB_ERR;
            auto* out = reinterpret_cast<int*>(lParam);
            int written = 0;
            // Here wParam is how many ints the caller's buffer holds. With entries 1, 4 and 6
            // selected and room for 2, it writes 1 and 4 and returns 2.
            for (int i = 0; i < count && written < index; ++i)
                if (list.listSelected[std::size_t(i)]) out[written++] = i;
            return written;
        }
        case LB_SETITEMDATA:
            if (index < 0 || index >= count) return LB_ERR;
            list.listItemData[std::size_t(index)] = lParam;
            return 0;
        case LB_GETITEMDATA: return index >= 0 && index < count ? list.listItemData[std::size_t(index)] : LB_ERR;
        case LB_GETCOUNT: return count;
        case LB_GETTOPINDEX: return list.listTop;

        case LB_GETTEXTLEN: return index >= 0 && index < count ? LRESULT(entries[std::size_t(index)].size()) : LB_ERR;
        case LB_GETTEXT: {
            // As on the desktop the buffer must hold LB_GETTEXTLEN + 1 characters.
            if (index < 0 || index >= count || lParam == 0) return LB_ERR;
            const std::string& entry = entries[std::size_t(index)];
            auto* out = reinterpret_cast<LPSTR>(lParam);
            std::memcpy(out, entry.c_str(), entry.size() + 1);
            return LRESULT(entry.size());
        }
        default: return 0;
    }
}

bool ListBoxKey(const Window& list, UINT key, input::Modifiers modifiers) {
    if (list.windowClass != WindowClass::ListBox || modifiers.ctrl || modifiers.alt || list.listEntries.empty())
        return false;
    const int last = int(list.listEntries.size()) - 1;
    const int caret = std::clamp(list.listSelection, 0, last);
    // A page is one row less than the height holds, so a row of the old page stays in view, but at
    // least 1 so that the key still moves.
    const int page = std::max(1, list.Height() / kListItemHeight - 1);
    int target = 0;
    switch (key) {
        case VK_UP: target = caret - 1; break;
        // With nothing selected the caret above was clamped to 0, and adding 1 would skip the
        // first entry.
        case VK_DOWN: target = list.listSelection < 0 ? 0 : caret + 1; break;
        case VK_HOME: target = 0; break;
        case VK_END: target = last; break;
        case VK_PRIOR: target = caret - page; break;
        case VK_NEXT: target = caret + page; break;
        default: return false;
    }
    // At either end the clamp selects the same entry again, and the key still counts as answered.
    input::SelectListEntry(list.handle, std::clamp(target, 0, last), {modifiers.shift, false, false});
    return true;
}

}  // namespace platform::win

namespace platform::win::input {

void SelectListEntry(HWND list, int index, Modifiers modifiers) {
    Window* window = FindWindow(list);
    if (!window || window->windowClass != WindowClass::ListBox || !AcceptsInput(list)) return;
    if (index < 0 || index >= int(window->listEntries.size())) return;
    SetFocus(list);
    window->listSelection = index;
    if (window->style & LBS_EXTENDEDSEL) {
        std::vector<bool>& selected = window->listSelected;
        // Shift leaves the anchor in place, so a later Shift click measures from the same entry:
        // with the anchor at 2, a click on 5 selects 2 to 5, then one on 0 selects 0 to 2. Ctrl
        // with Shift keeps what was selected before. Without a valid anchor, Shift is ignored and
        // the branches below set one.
        if (modifiers.shift && window->listAnchor >= 0 && window->listAnchor < int(selected.size())) {
            if (!modifiers.ctrl) selected.assign(selected.size(), false);
            for (int i = std::min(index, window->listAnchor); i <= std::max(index, window->listAnchor); ++i)
                selected[std::size_t(i)] = true;
        } else if (modifiers.ctrl) {
            selected[std::size_t(index)] = !selected[std::size_t(index)];
            window->listAnchor = index;
        } else {
            selected.assign(selected.size(), false);
            selected[std::size_t(index)] = true;
            window->listAnchor = index;
        }
    }
    KeepInSight(*window);
    Notify(list, screen::Change::List);
    // Sent last, when the list's state is complete, as the parent's handler may query or change
    // the list.
    if (window->style & LBS_NOTIFY)
        SendMessage(window->parent, WM_COMMAND, MAKEWPARAM(WORD(window->id), LBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(list));
}

void ListShown(HWND list, int top, int rows) {
    Window* window = FindWindow(list);
    if (!window || window->windowClass != WindowClass::ListBox) return;
    window->listRowsShown = std::max(1, rows);
    // Limited only to the last entry, so the reported top is kept even with empty rows below; the
    // next KeepInSight applies the stricter limit.
    window->listTop = std::clamp(top, 0, std::max(0, int(window->listEntries.size()) - 1));
}

void DragListSelection(HWND list, int before) {
    Window* window = FindWindow(list);
    if (!window || window->windowClass != WindowClass::ListBox || !(window->style & LBS_EXTENDEDSEL) ||
        !AcceptsInput(list))
        return;
    const int count = int(window->listEntries.size());
    if (before < 0 || before > count) return;
    std::vector<int> moving;
    for (int i = 0; i < count; ++i)
        if (window->listSelected[std::size_t(i)]) moving.push_back(i);
    if (moving.empty()) return;
    // Let go on a selected entry: the selection stays as it is.
    if (before < count && window->listSelected[std::size_t(before)]) return;
    std::vector<std::string> entries, movedEntries;
    std::vector<LPARAM> data, movedData;
    int target = 0;
    // Splits the entries into those staying and those moving, each in its old order. The target is
    // counted among the staying ones: with A B C D E, B and D selected and a drop before E (4), A
    // and C are already kept, so the target is 2 and the result is A C B D E.
    for (int i = 0; i < count; ++i) {
        if (i == before) target = int(entries.size());
        auto& intoEntries = window->listSelected[std::size_t(i)] ? movedEntries : entries;
        auto& intoData = window->listSelected[std::size_t(i)] ? movedData : data;
        intoEntries.push_back(window->listEntries[std::size_t(i)]);
        intoData.push_back(window->listItemData[std::size_t(i)]);
    }
    // The loop never reaches an index equal to the count, so a drop after the last entry gets its
    // target here.
    if (before == count) target = int(entries.size());
    entries.insert(entries.begin() + target, movedEntries.begin(), movedEntries.end());
    data.insert(data.begin() + target, movedData.begin(), movedData.end());
    window->listEntries = std::move(entries);
    window->listItemData = std::move(data);
    window->listSelected.assign(std::size_t(count), false);
    for (std::size_t i = 0; i < movedEntries.size(); ++i) window->listSelected[std::size_t(target) + i] = true;
    window->listSelection = target;
    window->listAnchor = target;
    KeepInSight(*window);
    SetFocus(list);
    Notify(list, screen::Change::List);
    if (window->style & LBS_NOTIFY)
        SendMessage(window->parent, WM_COMMAND, MAKEWPARAM(WORD(window->id), LBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(list));
}

}  // namespace platform::win::input
