/*
 * Keeps the model of all windows and menus in handle tables and implements the desktop's window
 * calls on it. Calls change a window's record, then tell the screen through Notify and, where the
 * desktop does so, the window itself through SendMessage. SendMessage runs the window's own
 * procedure, which falls back on DefWindowProc for what it does not handle. Parents and children
 * refer to each other by handle, and creation and destruction keep both sides in step. Any message
 * may run a handler that destroys windows, so code that goes on after one must look its handles up
 * again.
 */
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/HandleTable.h"
#include "platform/win/Icons.h"
#include "platform/win/ListBox.h"
#include "platform/win/MessageLoop.h"

namespace platform::win {
namespace {

// Never destroyed, so handles can still be looked up while other static objects are torn down at
// exit.
HandleTable<HWND, Window>& Windows() {
    static auto* table = new HandleTable<HWND, Window>();
    return *table;
}

// The system menu of a window of the dialog kind.
// A window that may be maximised also has the commands to maximise it and
// restore it: with no window manager, its menu is the only way.
void AddDefaultSystemMenuItems(Menu& menu, bool maximizes) {
    if (maximizes)
        menu.items = {
            {MF_STRING, SC_RESTORE, "&Restore"},   {MF_STRING, SC_MOVE, "&Move"},
            {MF_STRING, SC_MINIMIZE, "Mi&nimize"}, {MF_STRING, SC_MAXIMIZE, "Ma&ximize"},
            {MF_STRING, SC_CLOSE, "&Close"},
        };
    else
        menu.items = {
            {MF_STRING, SC_MOVE, "&Move"},
            {MF_STRING, SC_MINIMIZE, "Mi&nimize"},
            {MF_STRING, SC_CLOSE, "&Close"},
        };
}

HandleTable<HMENU, Menu>& Menus() {
    static auto* table = new HandleTable<HMENU, Menu>();
    return *table;
}

struct KindStyle {
    WindowClass windowClass;
    DWORD style;
};

// Gives the window class of a template's control and the style its kind implies. The template's
// own styles are added to these and cannot take them away.
KindStyle StyleOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton: return {WindowClass::Button, BS_PUSHBUTTON};
        case ControlKind::DefaultPushButton: return {WindowClass::Button, BS_DEFPUSHBUTTON};
        case ControlKind::GroupBox: return {WindowClass::Button, BS_GROUPBOX};
        case ControlKind::Edit: return {WindowClass::Edit, WS_BORDER};
        case ControlKind::Label: return {WindowClass::Static, SS_LEFT};
        case ControlKind::Icon: return {WindowClass::Static, SS_ICON};
        case ControlKind::ListBox: return {WindowClass::ListBox, WS_BORDER};
    }
    // Reached only by a value outside the enumeration.
    return {WindowClass::Static, SS_LEFT};
}

}  // namespace

// The pointer is good only while the window lives. Null tells callers that the handle names no
// window, which most calls below answer with a zero result.
Window* FindWindow(HWND hwnd) { return Windows().Find(hwnd); }

// Copies what fits and always ends it with a NUL: "Hello" into a buffer of 4 gives "Hel" and
// returns 3. The count is in bytes, so a cut may fall inside a character of several bytes. Without
// room for the NUL nothing is written.
int CopyText(std::string_view text, LPSTR buffer, int maxCount) {
    if (buffer == nullptr || maxCount <= 0) return 0;
    const std::size_t count = std::min(text.size(), std::size_t(maxCount - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return int(count);
}

// Follows parents only. An owned dialog is a top-level window of its own, and its owner is not
// looked at.
Window* TopLevelOf(HWND hwnd) {
    Window* window = FindWindow(hwnd);
    while (window && window->parent) window = FindWindow(window->parent);
    return window;
}

// Returns a copy of the handles, so callers may create or destroy windows while they go through
// it. In that case each handle must be looked up again before use.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> result;
    Windows().ForEach([&](HWND handle, const Window& window) {
        if (window.IsTopLevel()) result.push_back(handle);
    });
    return result;
}

// Without a screen the model still works; the change is simply reported to nobody.
void Notify(HWND hwnd, screen::Change change) {
    if (screen::HasScreen()) screen::CurrentScreen().WindowChanged(hwnd, change);
}

// Enters a window into the table and links it to its parent. Neither the screen nor the window is
// told: callers finish the record first.
HWND CreateWindowRecord(NewWindow fields) {
    auto window = std::make_unique<Window>();
    window->windowClass = fields.windowClass;
    window->id = fields.id;
    window->text = std::move(fields.text);
    window->style = fields.style;
    window->exStyle = fields.exStyle;
    window->rect = fields.rect;
    window->parent = fields.parent;
    window->owner = fields.owner;
    window->enabled = (fields.style & WS_DISABLED) == 0;
    window->procedure = std::move(fields.procedure);
    // Taken before the table receives ownership, since window is empty after the move.
    Window* record = window.get();
    const HWND handle = Windows().Add(std::move(window));
    record->handle = handle;
    // Children are listed in order of creation, the order that GetWindow and GetDlgItem follow.
    // WS_VISIBLE counts only for a child; a top-level window is shown by ShowWindow.
    if (Window* parent = FindWindow(fields.parent)) {
        parent->children.push_back(handle);
        record->visible = (fields.style & WS_VISIBLE) != 0;
    }
    // Comes after the window is in the table, because CreateSystemMenu looks up its style by the
    // handle.
    if (record->IsTopLevel() && (record->style & WS_SYSMENU)) record->systemMenu = CreateSystemMenu(handle);
    return handle;
}

// Builds a dialog and its controls from a template, converting dialog units to pixels, and leaves
// it hidden. The caller owns the result and shows it.
HWND CreateDialogFromTemplate(const DialogTemplate& dialogTemplate, HWND owner, WindowProcedure procedure) {
    NewWindow fields(WindowClass::Dialog);
    fields.text = dialogTemplate.caption ? dialogTemplate.caption : "";
    // Shown by whoever runs the dialog, once it is initialised.
    fields.style = dialogTemplate.style & ~WS_VISIBLE;
    fields.exStyle = dialogTemplate.exStyle;
    // A dialog of 100 by 50 units becomes 100 * 6 / 4 = 150 by 50 * 13 / 8 = 81 pixels.
    fields.rect = DialogUnitsToPixels(dialogTemplate.x, dialogTemplate.y, dialogTemplate.width, dialogTemplate.height);
    if (dialogTemplate.style & DS_CENTER) {
        // On its owner, as a message box is; with none, on the screen.
        RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (const Window* ownerWindow = FindWindow(owner)) around = ownerWindow->rect;
        const int width = fields.rect.right - fields.rect.left, height = fields.rect.bottom - fields.rect.top;
        // Never above or left of the screen's origin, even when the dialog is larger than its
        // owner. An owner from 100 to 500 and a width of 150 give a left edge of 225.
        const int left = std::max(0, (around.left + around.right - width) / 2);
        const int top = std::max(0, (around.top + around.bottom - height) / 2);
        fields.rect = {left, top, left + width, top + height};
    }
    fields.owner = owner;
    fields.procedure = std::move(procedure);
    // Taken after centring, which keeps the size, and before fields is moved away.
    const SIZE templateSize{fields.rect.right - fields.rect.left, fields.rect.bottom - fields.rect.top};
    const HWND dialog = CreateWindowRecord(std::move(fields));
    // A dialog that the user may resize goes no smaller than its template.
    if (dialogTemplate.style & WS_THICKFRAME) FindWindow(dialog)->minimumSize = templateSize;
    // The template's order becomes the order of the dialog's children.
    for (const ControlTemplate& control : dialogTemplate.controls) {
        const KindStyle kind = StyleOf(control.kind);
        NewWindow child(kind.windowClass);
        child.id = control.id;
        // An icon control's text names its resource and must not show as text.
        child.text = control.kind == ControlKind::Icon || !control.text ? "" : control.text;
        child.style = WS_CHILD | WS_VISIBLE | kind.style | control.styles;
        child.rect = DialogUnitsToPixels(control.x, control.y, control.width, control.height);
        child.parent = dialog;
        const HWND hwnd = CreateWindowRecord(std::move(child));
        if (control.kind == ControlKind::Icon) FindWindow(hwnd)->image = LoadIconResource(UINT(control.iconId));
    }
    // The screen hears of the dialog once, when all its controls exist.
    Notify(dialog, screen::Change::Geometry);
    return dialog;
}

// Makes an empty menu. DestroyWindow frees only the one stored as a window's systemMenu, so
// another menu must be given to DestroyMenu by whoever made it.
HMENU CreateMenuOf(HWND owner) {
    auto menu = std::make_unique<Menu>();
    menu->owner = owner;
    return Menus().Add(std::move(menu));
}

HMENU CreateSystemMenu(HWND owner) {
    const HMENU menu = CreateMenuOf(owner);
    const Window* window = FindWindow(owner);
    // Whether the menu can maximise is settled here; a later change of the window's style does not
    // alter its items.
    AddDefaultSystemMenuItems(*FindMenu(menu), window && (window->style & WS_MAXIMIZEBOX));
    return menu;
}

// Brings the menu's items up to date with the window's state, then lets the screen show it. Does
// nothing for a window without a system menu.
void OpenSystemMenu(HWND hwnd) {
    const Window* window = FindWindow(hwnd);
    Menu* menu = window ? FindMenu(window->systemMenu) : nullptr;
    if (!menu || !screen::HasScreen()) return;
    // As the desktop does before its menu shows: Restore brings back a window
    // that is maximised or minimised, and a maximised one cannot be maximised.
    const bool restores = window->maximized || window->minimized;
    const bool maximizes = !window->maximized;
    for (MenuItem& item : menu->items) {
        // The other commands keep the flags they have, including what the program set on them.
        if (item.id != SC_RESTORE && item.id != SC_MAXIMIZE) continue;
        // For a window in its normal state Restore is greyed and Maximize is not; for a maximised
        // one it is the other way round.
        const bool applies = item.id == SC_RESTORE ? restores : maximizes;
        item.flags = applies ? item.flags & ~MF_GRAYED : item.flags | MF_GRAYED;
    }
    screen::CurrentScreen().OpenSystemMenu(hwnd);
}

Menu* FindMenu(HMENU menu) { return Menus().Find(menu); }
void DestroyMenu(HMENU menu) { Menus().Remove(menu); }

}  // namespace platform::win

using namespace platform;
using platform::win::FindWindow;
using platform::win::Notify;
using platform::win::Window;
using platform::win::WindowClass;
using Change = platform::screen::Change;

// Calls the window's procedure directly and returns its result, so everything the handler does has
// happened by then. A handle of no window gives 0, which makes late messages harmless to send.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindow(hwnd);
    if (!window) return 0;
    if (window->procedure) {
        // The procedure may destroy the window: hold it by value meanwhile.
        auto procedure = window->procedure;
        return procedure(hwnd, message, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The standard behaviour of a window: its text, icons, painting, closing, system commands and
// buttons. Procedures pass on to it what they leave alone, and windows without a procedure use it
// for all messages.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindow(hwnd);
    if (!window) return 0;
    switch (message) {
        case WM_SETTEXT:
            // The text is copied into the window, so the caller's buffer need not last. Null
            // empties it.
            window->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            Notify(hwnd, Change::Text);
            return TRUE;
        // wParam is the size of the buffer, its closing NUL included.
        case WM_GETTEXT: return win::CopyText(window->text, reinterpret_cast<LPSTR>(lParam), int(wParam));
        case WM_GETTEXTLENGTH: return LRESULT(window->text.size());
        case WM_SETICON: {
            // Anything but ICON_BIG means the small icon.
            HICON& slot = wParam == ICON_BIG ? window->bigIcon : window->smallIcon;
            const HICON previous = slot;
            slot = reinterpret_cast<HICON>(lParam);
            Notify(hwnd, Change::Icon);
            // The previous icon goes back to the sender, which may still have to free it.
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON: return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? window->bigIcon : window->smallIcon);
        case WM_PAINT:
        case WM_ERASEBKGND:
        case WM_ICONERASEBKGND: return win::DefaultPaint(hwnd, message, wParam);
        // A dialog is not destroyed here: its procedure receives the cancel command and decides
        // what that means. Other windows go at once.
        case WM_CLOSE:
            // A dialog's close box is its cancel command.
            if (window->windowClass == WindowClass::Dialog)
                SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
            else
                DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The desktop uses the low four bits of a system command itself, so they are masked
            // off before comparing.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
                case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
                case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
                case SC_MAXIMIZE:
                    // The command can also be sent without the menu, so the style is checked again
                    // here.
                    if (window->style & WS_MAXIMIZEBOX) ShowWindow(hwnd, SW_MAXIMIZE);
                    break;
                case SC_KEYMENU: win::OpenSystemMenu(hwnd); break;
                default: break;
            }
            return 0;
        // A right click on a group box is one on its dialog's background.
        case WM_CONTEXTMENU: {
            const Window* clicked = FindWindow(reinterpret_cast<HWND>(wParam));
            // An lParam of -1 marks a menu asked for by keyboard, which has no place that was
            // clicked.
            if (clicked && clicked->IsGroupBox() && lParam != LPARAM(-1)) win::OpenSystemMenu(hwnd);
            return 0;
        }
        // Answers with the id of the first default push button in the low word and DC_HASDEFID in
        // the high word, so that an id of 0 can be told from having none.
        case DM_GETDEFID:
            for (HWND child : window->children) {
                const Window* control = FindWindow(child);
                if (control && control->windowClass == WindowClass::Button &&
                    (control->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                    return LRESULT(MAKELPARAM(WORD(control->id), DC_HASDEFID));
            }
            return 0;
        case STM_SETICON: {
            if (window->windowClass != WindowClass::Static) return 0;
            // Sets the new image and keeps the old one in one step; the sender gets the old one
            // back.
            const HICON previous = std::exchange(window->image, reinterpret_cast<HICON>(wParam));
            Notify(hwnd, screen::Change::Icon);
            return reinterpret_cast<LRESULT>(previous);
        }
        // Sends the parent the same command as a click by the user would, with the button's handle
        // in lParam.
        case BM_CLICK:
            if (window->IsPushButton())
                SendMessage(window->parent, WM_COMMAND, MAKEWPARAM(WORD(window->id), BN_CLICKED),
                            reinterpret_cast<LPARAM>(hwnd));
            return 0;
        default:
            // List boxes keep their own messages elsewhere; they come here only after the cases
            // above, so text and painting work as for other windows.
            if (window->windowClass == WindowClass::ListBox)
                return win::ListBoxProcedure(*window, message, wParam, lParam);
            return 0;
    }
}

BOOL IsWindow(HWND hwnd) { return FindWindow(hwnd) != nullptr; }

// Searches the direct children only, and the first with the id wins. The lookup needs no null
// check because DestroyWindow takes a child off its parent's list before its record goes.
HWND GetDlgItem(HWND dialog, int id) {
    const Window* window = FindWindow(dialog);
    if (!window) return nullptr;
    for (HWND child : window->children)
        if (FindWindow(child)->id == id) return child;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    const Window* window = FindWindow(hwnd);
    return window ? window->id : 0;
}

// A child gives its parent and a top-level window its owner, as on the desktop.
HWND GetParent(HWND hwnd) {
    const Window* window = FindWindow(hwnd);
    if (!window) return nullptr;
    return window->parent ? window->parent : window->owner;
}

// Goes through WM_GETTEXT, so a window's procedure can supply a text of its own.
int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount) {
    if (buffer == nullptr || maxCount <= 0) return 0;
    return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// The window is checked first, so that FALSE is told apart from whatever a procedure answers.
BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) return FALSE;
    return BOOL(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

// Returns whether the window was disabled before, not whether the call succeeded. Screen and
// window are told only of a real change.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* window = FindWindow(hwnd);
    if (!window) return FALSE;
    const BOOL wasDisabled = !window->enabled;
    if (window->enabled != bool(enable)) {
        window->enabled = enable;
        Notify(hwnd, Change::Enabled);
        SendMessage(hwnd, WM_ENABLE, WPARAM(enable), 0);
    }
    return wasDisabled;
}

// Looks at the window's own flag; a disabled parent does not count.
BOOL IsWindowEnabled(HWND hwnd) {
    const Window* window = FindWindow(hwnd);
    return window && window->enabled;
}

// The window's own flag again: a control of a hidden dialog still counts as visible.
BOOL IsWindowVisible(HWND hwnd) {
    const Window* window = FindWindow(hwnd);
    return window && window->visible;
}

// Changes the state first, then tells the screen, and moves the window last. Returns whether it
// was visible before the call.
BOOL ShowWindow(HWND hwnd, int command) {
    Window* window = FindWindow(hwnd);
    if (!window) return FALSE;
    const BOOL wasVisible = window->visible;
    const bool wasMaximized = window->maximized;
    switch (command) {
        case SW_HIDE: window->visible = false; break;
        case SW_MINIMIZE:
            window->visible = true;
            window->minimized = true;
            break;
        // A window both minimised and maximised needs two restores: the first brings it back
        // maximised, the second to its normal place.
        case SW_RESTORE:
            window->visible = true;
            // Restored from the taskbar to what it was; else from maximised.
            if (window->minimized)
                window->minimized = false;
            else
                window->maximized = false;
            break;
        case SW_MAXIMIZE:
            window->visible = true;
            // A second maximise must not overwrite the normal place with the maximised one.
            if (!window->maximized) window->normalRect = window->rect;
            window->maximized = true;
            break;
        default: window->visible = true; break;
    }
    // Showing asks for a fresh paint, and hiding drops one still pending.
    window->needsPaint = window->visible;
    Notify(hwnd, command == SW_MINIMIZE || command == SW_RESTORE ? Change::Minimized : Change::Visible);
    // Sent in addition to the notice above, so one call may report two changes.
    if (window->maximized != wasMaximized) Notify(hwnd, Change::Maximized);
    // Restored, it goes back to where it was before.
    if (wasMaximized && !window->maximized) {
        const RECT normal = window->normalRect;
        MoveWindow(hwnd, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top, TRUE);
    }
    return wasVisible;
}

BOOL IsIconic(HWND hwnd) {
    const Window* window = FindWindow(hwnd);
    return window && window->minimized;
}

BOOL IsZoomed(HWND hwnd) {
    const Window* window = FindWindow(hwnd);
    return window && window->maximized;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    const Window* window = FindWindow(hwnd);
    // The caller must fill in the length beforehand, as on the desktop.
    if (!window || !window->IsTopLevel() || !placement || placement->length != sizeof(WINDOWPLACEMENT)) return FALSE;
    placement->flags = window->minimized && window->maximized ? WPF_RESTORETOMAXIMIZED : 0;
    // Minimised comes before maximised; the flag above records that such a window returns to being
    // maximised.
    placement->showCmd = window->minimized ? SW_SHOWMINIMIZED : window->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement->ptMinPosition = placement->ptMaxPosition = {-1, -1};
    // Minimising leaves rect alone, so only a maximised window needs the place it kept aside.
    placement->rcNormalPosition = window->maximized ? window->normalRect : window->rect;
    return TRUE;
}

// Applies a stored placement: first the normal place, then whether the window is maximised. A
// hidden window stays hidden.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    Window* window = FindWindow(hwnd);
    if (!window || !window->IsTopLevel() || !placement || placement->length != sizeof(WINDOWPLACEMENT)) return FALSE;
    const RECT& normal = placement->rcNormalPosition;
    // A maximised window stays where it is; the new place counts when it is restored.
    if (window->maximized) {
        window->normalRect = normal;
    } else {
        MoveWindow(hwnd, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top, TRUE);
    }
    // Any other command, minimised included, counts as not maximised.
    const bool maximized = placement->showCmd == SW_SHOWMAXIMIZED;
    if (maximized == window->maximized) return TRUE;
    if (window->visible) {
        ShowWindow(hwnd, maximized ? SW_MAXIMIZE : SW_RESTORE);
    } else {
        // Shown later, as placed.
        if (maximized) window->normalRect = window->rect;
        window->maximized = maximized;
    }
    return TRUE;
}

// Picks the monitor that shares the largest area with the rectangle. Without a screen, one monitor
// of the assumed size stands in.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) return nullptr;
    const std::vector<RECT> monitors =
        screen::HasScreen() ? screen::CurrentScreen().Monitors() : std::vector<RECT>{screen::kAssumedScreen};
    // One past the last index means that no monitor overlaps.
    std::size_t best = monitors.size();
    long bestArea = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const long width = std::min(rect->right, monitors[i].right) - std::max(rect->left, monitors[i].left);
        const long height = std::min(rect->bottom, monitors[i].bottom) - std::max(rect->top, monitors[i].top);
        // Both sides must be positive, since two negative ones would multiply to a false area.
        // With equal areas the earlier monitor stays.
        if (width > 0 && height > 0 && width * height > bestArea) {
            best = i;
            bestArea = width * height;
        }
    }
    if (best == monitors.size()) {
        if (flags == MONITOR_DEFAULTTONULL || monitors.empty()) return nullptr;
        best = 0;
    }
    // A monitor's handle is its place in the list, from 1.
    return reinterpret_cast<HMONITOR>(best + 1);
}

// Places a window, in its parent's client area if it has one, and treats a negative size as 0. The
// repaint is only noted here, for the loop or UpdateWindow to carry out.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    Window* window = FindWindow(hwnd);
    if (!window) return FALSE;
    // Compared before rect is overwritten. A plain move sends no WM_SIZE.
    const bool resized = std::max(width, 0) != window->Width() || std::max(height, 0) != window->Height();
    window->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // A window not yet drawn into has no surface; SurfaceOf makes it later at the size of that
    // time.
    if (window->surface) window->surface->Resize(window->Width(), window->Height());
    if (repaint) window->needsPaint = true;
    Notify(hwnd, Change::Geometry);
    // Sent last: the handler finds the new size and surface in place, and window is not touched
    // once it has run.
    if (resized) SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(window->Width()), WORD(window->Height())));
    return TRUE;
}

// The client area is as large as the whole window: the model takes off no title bar or border.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    const Window* window = FindWindow(hwnd);
    if (!window || !rect) return FALSE;
    *rect = {0, 0, window->Width(), window->Height()};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    const Window* window = FindWindow(hwnd);
    if (!window || !rect) return FALSE;
    // A control at (12, 12) in a dialog at (100, 50) is reported at (112, 62).
    RECT result = window->rect;
    // Children are placed in their parent's client area: add the parents' origins.
    for (const Window* parent = FindWindow(window->parent); parent; parent = FindWindow(parent->parent)) {
        result.left += parent->rect.left;
        result.right += parent->rect.left;
        result.top += parent->rect.top;
        result.bottom += parent->rect.top;
    }
    *rect = result;
    return TRUE;
}

// Subtracts the window's own corner, which is also the origin of its client area in this model.
BOOL ScreenToClient(HWND hwnd, POINT* point) {
    RECT window{};
    if (!point || !GetWindowRect(hwnd, &window)) return FALSE;
    point->x -= window.left;
    point->y -= window.top;
    return TRUE;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    const Window* window = FindWindow(hwnd);
    if (!window) return nullptr;
    // GW_CHILD gives the first child; together with GW_HWNDNEXT it walks all children in order of
    // creation.
    if (relation == GW_CHILD) return window->children.empty() ? nullptr : window->children.front();
    const Window* parent = relation == GW_HWNDNEXT ? FindWindow(window->parent) : nullptr;
    if (!parent) return nullptr;
    const auto at = std::find(parent->children.begin(), parent->children.end(), hwnd);
    // The last child, or a window its parent does not list, has no next one.
    return at == parent->children.end() || std::next(at) == parent->children.end() ? nullptr : *std::next(at);
}

// Each top-level window remembers its own focused control, so a dialog finds its focus again after
// another one was in front. Returns the control that had it before.
HWND SetFocus(HWND hwnd) {
    Window* window = FindWindow(hwnd);
    Window* top = win::TopLevelOf(hwnd);
    if (!window || !top) return nullptr;
    const HWND previous = top->focus;
    if (previous == hwnd) return previous;
    // Set before the messages go out, so that a handler asking for the focus gets the new one.
    top->focus = hwnd;
    if (previous) SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    Notify(hwnd, Change::Focus);
    return previous;
}

// The focus belongs to the innermost modal window; while no modal loop runs there is none.
HWND GetFocus() {
    const Window* active = FindWindow(win::ActiveModalWindow());
    return active ? active->focus : nullptr;
}

// Takes a window down in stages, with a fresh lookup after each that runs handlers, because a
// handler may destroy the same window again. In that case the inner call has done the work and
// this one returns TRUE.
BOOL DestroyWindow(HWND hwnd) {
    Window* window = FindWindow(hwnd);
    if (!window) return FALSE;
    // Owned windows go first, then the window itself, then its children.
    for (HWND other : win::TopLevelWindows())
        if (const Window* owned = FindWindow(other); owned && owned->owner == hwnd) DestroyWindow(other);
    // Sent while the children still exist, so the handler can read their contents a last time.
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    window = FindWindow(hwnd);
    if (!window) return TRUE;
    // A copy, because each child removes itself from its parent's list as it goes.
    const std::vector<HWND> children = window->children;
    for (HWND child : children) DestroyWindow(child);
    window = FindWindow(hwnd);
    if (!window) return TRUE;
    // Nothing that refers to the handle may outlast the window: a timer or queued message would go
    // nowhere, and a DC would draw on a surface that is gone.
    win::KillTimersOf(hwnd);
    win::DropMessagesFor(hwnd);
    win::ReleaseDCsOf(*window);
    if (Window* parent = FindWindow(window->parent)) std::erase(parent->children, hwnd);
    if (window->systemMenu) win::DestroyMenu(window->systemMenu);
    // The screen is told while the record can still be looked up.
    if (screen::HasScreen()) screen::CurrentScreen().WindowDestroyed(hwnd);
    // The last message a window gets. Its record goes right after, by handle, since window may be
    // stale by then.
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    win::Windows().Remove(hwnd);
    return TRUE;
}

// Marks the whole window whatever the rectangle says. Several calls before the next paint lead to
// a single WM_PAINT.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    Window* window = FindWindow(hwnd);
    if (!window) return FALSE;
    window->needsPaint = true;
    return TRUE;
}

// Paints now instead of waiting for the loop. A hidden window keeps its request.
BOOL UpdateWindow(HWND hwnd) {
    Window* window = FindWindow(hwnd);
    if (!window) return FALSE;
    if (window->needsPaint && window->visible) SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

// Fixed values: the screen size is the assumed one even when a real screen is attached. An unknown
// index gives 0.
int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CXSCREEN: return screen::kAssumedScreen.right;
        case SM_CYSCREEN: return screen::kAssumedScreen.bottom;
        default: return 0;
    }
}

// The pixel is taken apart and packed anew because a COLORREF keeps red in its lowest byte. Other
// indices give 0, which is black.
DWORD GetSysColor(int index) {
    if (index == COLOR_BTNFACE)
        return RGB(gdi::Red(gdi::kButtonFace), gdi::Green(gdi::kButtonFace), gdi::Blue(gdi::kButtonFace));
    return 0;
}
