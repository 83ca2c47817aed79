// User input and the dialog manager: focus, Tab order, Enter, Escape and the
// system menu key, the way a desktop dialog answers them.
#include "platform/win/Input.h"

#include <algorithm>

#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

namespace platform::win::input {
namespace {

// The modifiers of the key being handled, for GetKeyState.
Modifiers heldModifiers;

bool IsTabStop(HWND hwnd) {
    const Window* window = FindWindow(hwnd);
    return window && window->visible && window->enabled && (window->style & WS_TABSTOP);
}

// Walks the children in order, wrapping at the ends, to the next one that is a tab stop. The last
// of the count steps comes back to the starting child; if none qualifies, the focus stays where it
// is.
void MoveFocus(Window& dialog, bool backwards) {
    const auto& children = dialog.children;
    if (children.empty()) return;
    const auto count = std::ptrdiff_t(children.size());
    auto current = std::find(children.begin(), children.end(), dialog.focus);
    // Without a focused child the start is chosen so that the first step lands on an end: with 5
    // children, forwards goes from 4 to 0 and backwards from 0 to 4.
    std::ptrdiff_t index = current == children.end() ? (backwards ? 0 : count - 1) : current - children.begin();
    for (std::ptrdiff_t step = 0; step < count; ++step) {
        // Going back adds count - 1 instead of subtracting 1, because the remainder of a negative
        // number would be a negative index.
        index = (index + (backwards ? count - 1 : 1)) % count;
        if (IsTabStop(children[std::size_t(index)])) {
            SetFocus(children[std::size_t(index)]);
            return;
        }
    }
}

// An id without a control is still sent, with a null handle, so Escape reaches a dialog that has
// no Cancel button.
void SendCommand(HWND dialog, int id) {
    const HWND control = GetDlgItem(dialog, id);
    // A disabled button does not answer its key either.
    if (control && !IsWindowEnabled(control)) return;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void DialogKey(Window& dialog, const MSG& message) {
    const HWND hwnd = dialog.handle;
    const Window* focus = FindWindow(dialog.focus);
    const bool onPushButton = focus && focus->IsPushButton();
    // With Alt held a key is the system's (Alt+Space opens the system menu),
    // never a dialog key: Alt+Enter in an edit must not end the dialog.
    if (message.message == WM_SYSKEYDOWN) {
        if (message.wParam == VK_SPACE) SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return;
    }
    switch (message.wParam) {
        case VK_TAB: MoveFocus(dialog, GetKeyState(VK_SHIFT) < 0); break;
        case VK_RETURN:
            if (onPushButton) {
                SendMessage(dialog.focus, BM_CLICK, 0, 0);
            } else {
                // The answer carries DC_HASDEFID in its high word and the button's id in its low
                // word. Without that mark the id means nothing, and Enter falls back to IDOK.
                const LRESULT defaultId = SendMessage(hwnd, DM_GETDEFID, 0, 0);
                SendCommand(hwnd, HIWORD(UINT_PTR(defaultId)) == DC_HASDEFID ? LOWORD(UINT_PTR(defaultId)) : IDOK);
            }
            break;
        case VK_ESCAPE: SendCommand(hwnd, IDCANCEL); break;
        // The menu key asks for the context menu of what has the focus.
        case VK_APPS:
            // A position of -1 tells the receiver that the menu was asked for by key, not at a
            // mouse point.
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog.focus ? dialog.focus : hwnd), LPARAM(-1));
            break;
        case VK_SPACE:
            if (onPushButton) SendMessage(dialog.focus, BM_CLICK, 0, 0);
            break;
        default: break;
    }
}

// The keys a list answers itself, as the desktop's does: the arrows up and
// down, Home, End and the page keys move its caret and select the entry
// there alone, or with Shift (in a list of extended selection) from the
// anchor to it. With Ctrl or Alt held they are not the list's.
bool ListKey(const Window& list, UINT key, Modifiers modifiers) {
    if (list.windowClass != WindowClass::ListBox || modifiers.ctrl || modifiers.alt || list.listEntries.empty())
        return false;
    const int last = int(list.listEntries.size()) - 1;
    // No selection (-1) counts as entry 0 here, which is why VK_DOWN tests listSelection itself:
    // otherwise the first press would skip to entry 1.
    const int caret = std::clamp(list.listSelection, 0, last);
    // One row less than fits, so a list ten rows high moves by 9 and keeps a row in common; at
    // least 1, so that a very low list still moves.
    const int page = std::max(1, list.Height() / kListItemHeight - 1);
    int target = 0;
    switch (key) {
        case VK_UP: target = caret - 1; break;
        case VK_DOWN: target = list.listSelection < 0 ? 0 : caret + 1; break;
        case VK_HOME: target = 0; break;
        case VK_END: target = last; break;
        case VK_PRIOR: target = caret - page; break;
        case VK_NEXT: target = caret + page; break;
        default: return false;
    }
    // Clamping makes a key at either end select the end entry again, and the parent is notified
    // even then.
    SelectListEntry(list.handle, std::clamp(target, 0, last), {modifiers.shift, false, false});
    return true;
}

}  // namespace

// A control needs its own flags and those of its top-level window; parents in between are not
// looked at. A dialog whose modal run has ended takes no more input, even while its window still
// exists.
bool AcceptsInput(HWND hwnd) {
    const Window* window = FindWindow(hwnd);
    const Window* top = TopLevelOf(hwnd);
    if (!window || !top || !top->enabled || !top->visible || top->modalEnded) return false;
    return window == top || (window->enabled && window->visible);
}

void Click(HWND control) {
    Window* window = FindWindow(control);
    if (!window || window->IsTopLevel() || !AcceptsInput(control)) return;
    if (window->IsPushButton()) {
        // The focus moves first, so the handler of the click already finds it on the button.
        SetFocus(control);
        SendMessage(control, BM_CLICK, 0, 0);
    } else if (window->windowClass == WindowClass::Edit || window->windowClass == WindowClass::ListBox) {
        SetFocus(control);
    }
}

void EditText(HWND edit, const std::string& text) {
    Window* window = FindWindow(edit);
    if (!window || window->windowClass != WindowClass::Edit || !AcceptsInput(edit)) return;
    SetFocus(edit);
    // Unchanged text still takes the focus but sends no EN_CHANGE.
    if (window->text == text) return;
    // Stored before the parent is told, so that a handler reading the edit gets the new text.
    window->text = text;
    Notify(edit, screen::Change::Text);
    SendMessage(window->parent, WM_COMMAND, MAKEWPARAM(WORD(window->id), EN_CHANGE), reinterpret_cast<LPARAM>(edit));
}

void SelectListEntry(HWND list, int index, Modifiers modifiers) {
    Window* window = FindWindow(list);
    if (!window || window->windowClass != WindowClass::ListBox || !AcceptsInput(list)) return;
    if (index < 0 || index >= int(window->listEntries.size())) return;
    SetFocus(list);
    // The caret moves in every kind of list; the flags and the anchor below matter only with
    // extended selection.
    window->listSelection = index;
    if (window->style & LBS_EXTENDEDSEL) {
        std::vector<bool>& selected = window->listSelected;
        // With the anchor at 2, Shift on entry 5 selects 2 to 5 alone, and Ctrl+Shift adds them to
        // what is selected. The anchor stays, so Shift on 0 next gives 0 to 2. Without a valid
        // anchor, Shift is ignored and the branches below decide.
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
    Notify(list, screen::Change::List);
    if (window->style & LBS_NOTIFY)
        SendMessage(window->parent, WM_COMMAND, MAKEWPARAM(WORD(window->id), LBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(list));
}

// Splits the entries into those that stay and those that move, then inserts the moving block among
// the others. Item data takes the same path, so each entry keeps its own. Relies on listSelected
// and listItemData being as long as listEntries.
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
    for (int i = 0; i < count; ++i) {
        // The target counts only entries that stay. With A B C D E, B and D selected and before =
        // 4, A and C precede the drop, so target is 2 and the result is A C B D E.
        if (i == before) target = int(entries.size());
        auto& intoEntries = window->listSelected[std::size_t(i)] ? movedEntries : entries;
        auto& intoData = window->listSelected[std::size_t(i)] ? movedData : data;
        intoEntries.push_back(window->listEntries[std::size_t(i)]);
        intoData.push_back(window->listItemData[std::size_t(i)]);
    }
    // The loop never reaches i == count, so a drop after the last entry is set here.
    if (before == count) target = int(entries.size());
    entries.insert(entries.begin() + target, movedEntries.begin(), movedEntries.end());
    data.insert(data.begin() + target, movedData.begin(), movedData.end());
    window->listEntries = std::move(entries);
    window->listItemData = std::move(data);
    window->listSelected.assign(std::size_t(count), false);
    // The moved entries now lie side by side from target on, even if they were scattered before.
    for (std::size_t i = 0; i < movedEntries.size(); ++i) window->listSelected[std::size_t(target) + i] = true;
    window->listSelection = target;
    window->listAnchor = target;
    SetFocus(list);
    Notify(list, screen::Change::List);
    if (window->style & LBS_NOTIFY)
        SendMessage(window->parent, WM_COMMAND, MAKEWPARAM(WORD(window->id), LBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(list));
}

bool Key(HWND topLevel, UINT virtualKey, Modifiers modifiers) {
    Window* top = FindWindow(topLevel);
    if (!top || !top->IsTopLevel() || !AcceptsInput(topLevel)) return false;
    // Addressed to the focused control, or to the window itself when nothing has the focus.
    MSG message{top->focus ? top->focus : topLevel, modifiers.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, 0, 0,
                {0, 0}};
    // Lets GetKeyState see the modifiers while the key is handled, and clears them on every way
    // out of the function.
    struct Held {
        explicit Held(Modifiers m) { heldModifiers = m; }
        ~Held() { heldModifiers = {}; }
    } held(modifiers);
    if (top->keyboardHook) {
        // The hook may end the dialog and take the window with it.
        auto hook = top->keyboardHook;
        if (hook(message)) return true;
        // The old pointer may dangle after the hook, so the window is looked up again by handle.
        // If it is gone, the key counts as answered.
        top = FindWindow(topLevel);
        if (!top) return true;
    }
    if (top->windowClass != WindowClass::Dialog) return false;
    if (const Window* focus = FindWindow(top->focus); focus && ListKey(*focus, virtualKey, modifiers)) return true;
    // This may end the dialog, so top is not used afterwards.
    DialogKey(*top, message);
    return virtualKey == VK_TAB || virtualKey == VK_RETURN || virtualKey == VK_ESCAPE || virtualKey == VK_SPACE;
}

void KeyUp(HWND topLevel, UINT virtualKey) {
    Window* top = FindWindow(topLevel);
    if (!top || !top->IsTopLevel() || !AcceptsInput(topLevel) || !top->keyboardHook) return;
    MSG message{top->focus ? top->focus : topLevel, WM_KEYUP, virtualKey, 0, 0, {0, 0}};
    // A copy, so the hook outlives its window should it destroy it while running.
    auto hook = top->keyboardHook;
    hook(message);
}

void FocusControl(HWND control) {
    if (AcceptsInput(control)) SetFocus(control);
}

// Sent as the system command, so the dialog handles the close box and the menu's Close in one
// place.
void Close(HWND topLevel) {
    if (AcceptsInput(topLevel)) SendMessage(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void ContextClick(HWND topLevel) {
    const Window* top = FindWindow(topLevel);
    if (top && top->systemMenu && AcceptsInput(topLevel)) screen::CurrentScreen().OpenSystemMenu(topLevel);
}

void ContextMenu(HWND control, POINT at) {
    const Window* window = FindWindow(control);
    if (!window || window->IsTopLevel() || !AcceptsInput(control)) return;
    // Each coordinate is cut to 16 bits: -5 travels as 0xFFFB and must be read back as a signed
    // word.
    SendMessage(TopLevelOf(control)->handle, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control),
                MAKELPARAM(WORD(at.x), WORD(at.y)));
}

void ChooseSystemCommand(HWND topLevel, UINT command) {
    // Posted, as a desktop menu does: the command runs once the menu is gone
    // and the screen has finished with the click that opened it.
    if (AcceptsInput(topLevel)) PostMessage(topLevel, WM_SYSCOMMAND, command, 0);
}

// Does not ask AcceptsInput, so an owner disabled under a modal dialog can be minimised too.
void SetMinimized(HWND topLevel, bool minimized) {
    Window* top = FindWindow(topLevel);
    if (!top || top->minimized == minimized) return;
    top->minimized = minimized;
    top->needsPaint = true;
}

}  // namespace platform::win::input

// Knows only Shift, Alt and Ctrl, and only while Key is running; anything else reads as up. A held
// key sets the top bit, which makes the SHORT negative, as the Tab handling tests.
SHORT GetKeyState(int virtualKey) {
    using platform::win::input::heldModifiers;
    const bool down = (virtualKey == int(VK_SHIFT) && heldModifiers.shift) ||
                      (virtualKey == int(VK_MENU) && heldModifiers.alt) ||
                      (virtualKey == int(VK_CONTROL) && heldModifiers.ctrl);
    return down ? SHORT(0x8000) : SHORT(0);
}
