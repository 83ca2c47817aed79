// User input and the dialog manager: focus, Tab order, Enter, Escape, access
// keys and the system menu key, the way a desktop dialog answers them. A list box's own
// input (its clicks, keys and drag) is the list box's, in ListBox.cpp.
#include "platform/win/Input.h"

#include <algorithm>
#include <cctype>

#include "platform/win/ListBox.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/TextLayout.h"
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

bool IsAccessKey(WPARAM key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }

// Whether a control's text may mark an access key: a button's or a label's,
// not an edit's (the user's text) nor a label's shown as it is.
bool MarksAccessKey(const Window& control) {
    if (control.windowClass == WindowClass::Button) return true;
    return control.windowClass == WindowClass::Static && !(control.style & SS_NOPREFIX) &&
           (control.style & SS_TYPEMASK) != SS_ICON;
}

// The control that a key marked with '&' in a control's text answers: a
// push button presses; a label or a group box focuses the first tab stop
// after it in template order. Hidden and disabled controls answer nothing.
bool PressAccessKey(Window& dialog, WPARAM key) {
    const char wanted = char(std::tolower(int(key)));
    const auto& children = dialog.children;
    for (auto it = children.begin(); it != children.end(); ++it) {
        const Window* control = FindWindow(*it);
        if (!control || !control->visible || !control->enabled || !MarksAccessKey(*control) ||
            AccessKeyOf(control->text) != wanted)
            continue;
        if (control->IsPushButton()) {
            SendMessage(*it, BM_CLICK, 0, 0);
            return true;
        }
        const auto next = std::find_if(std::next(it), children.end(), IsTabStop);
        if (next != children.end()) SetFocus(*next);
        return true;
    }
    return false;
}

// Whether the dialog manager answered the key.
bool DialogKey(Window& dialog, const MSG& message) {
    const HWND hwnd = dialog.handle;
    const Window* focus = FindWindow(dialog.focus);
    const bool onPushButton = focus && focus->IsPushButton();
    // A letter alone is an access key only where it types nothing: on a button.
    if (IsAccessKey(message.wParam) && (message.message == WM_SYSKEYDOWN || onPushButton))
        return PressAccessKey(dialog, message.wParam);
    // With Alt held any other key is the system's (Alt+Space opens the
    // system menu), never a dialog key: Alt+Enter in an edit must not end
    // the dialog.
    if (message.message == WM_SYSKEYDOWN) {
        if (message.wParam == VK_SPACE) SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return message.wParam == VK_SPACE;
    }
    switch (message.wParam) {
        case VK_TAB: MoveFocus(dialog, GetKeyState(VK_SHIFT) < 0); break;
        case VK_RETURN:
            if (onPushButton) {
                SendMessage(dialog.focus, BM_CLICK, 0, 0);
            } else {
                const LRESULT defaultId = SendMessage(hwnd, DM_GETDEFID, 0, 0);
                SendCommand(hwnd, HIWORD(UINT_PTR(defaultId)) == DC_HASDEFID ? LOWORD(UINT_PTR(defaultId)) : IDOK);
            }
            break;
        case VK_ESCAPE: SendCommand(hwnd, IDCANCEL); break;
        // The menu key asks for the context menu of what has the focus.
        case VK_APPS:
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog.focus ? dialog.focus : hwnd), LPARAM(-1));
            break;
        case VK_SPACE:
            if (onPushButton) SendMessage(dialog.focus, BM_CLICK, 0, 0);
            break;
        default: return false;
    }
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

bool Key(HWND topLevel, UINT virtualKey, Modifiers modifiers) {
    Window* top = FindWindow(topLevel);
    if (!top || !top->IsTopLevel() || !AcceptsInput(topLevel)) return false;
    MSG message{
        top->focus ? top->focus : topLevel, modifiers.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, 0, 0, {0, 0}};
    struct Held {
        explicit Held(Modifiers m) { heldModifiers = m; }
        ~Held() { heldModifiers = {}; }
    } held(modifiers);
    if (top->keyboardHook) {
        // The hook may end the dialog and take the window with it.
        auto hook = top->keyboardHook;
        if (hook(message)) return true;
        top = FindWindow(topLevel);
        if (!top) return true;
    }
    if (top->windowClass != WindowClass::Dialog) return false;
    if (const Window* focus = FindWindow(top->focus); focus && ListBoxKey(*focus, virtualKey, modifiers)) return true;
    return DialogKey(*top, message);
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

void MouseOnGroupBox(HWND groupBox, Mouse what, POINT at) {
    const Window* box = FindWindow(groupBox);
    if (!box || !box->IsGroupBox() || !AcceptsInput(groupBox)) return;
    const UINT message = what == Mouse::Down ? WM_LBUTTONDOWN : what == Mouse::Up ? WM_LBUTTONUP : WM_MOUSEMOVE;
    const WPARAM held = what == Mouse::Up ? 0 : MK_LBUTTON;
    SendMessage(box->parent, message, held, MAKELPARAM(WORD(box->rect.left + at.x), WORD(box->rect.top + at.y)));
}

// Sent as the system command, so the dialog handles the close box and the menu's Close in one
// place.
void Close(HWND topLevel) {
    if (AcceptsInput(topLevel)) SendMessage(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void ContextClick(HWND topLevel) {
    if (AcceptsInput(topLevel)) OpenSystemMenu(topLevel);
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

void Resize(HWND topLevel, int width, int height) {
    Window* top = FindWindow(topLevel);
    if (!top || !top->IsTopLevel() || !(top->style & WS_THICKFRAME)) return;
    width = std::max<int>(width, top->minimumSize.cx);
    height = std::max<int>(height, top->minimumSize.cy);
    if (width == top->Width() && height == top->Height()) return;
    top->rect.right = top->rect.left + width;
    top->rect.bottom = top->rect.top + height;
    if (top->surface) top->surface->Resize(width, height);
    top->needsPaint = true;
    SendMessage(topLevel, WM_SIZE, top->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                MAKELPARAM(WORD(width), WORD(height)));
}

void Move(HWND topLevel, POINT at) {
    Window* top = FindWindow(topLevel);
    if (!top || !top->IsTopLevel() || (at.x == top->rect.left && at.y == top->rect.top)) return;
    top->rect = {at.x, at.y, at.x + top->Width(), at.y + top->Height()};
    SendMessage(topLevel, WM_MOVE, 0, MAKELPARAM(WORD(at.x), WORD(at.y)));
}

// Does not ask AcceptsInput, so an owner disabled under a modal dialog can be minimised too.
void SetMinimized(HWND topLevel, bool minimized) {
    Window* top = FindWindow(topLevel);
    if (!top || top->minimized == minimized) return;
    top->minimized = minimized;
    top->needsPaint = true;
}

void SetMaximized(HWND topLevel, bool maximized) {
    Window* top = FindWindow(topLevel);
    if (!top || !top->IsTopLevel() || top->maximized == maximized) return;
    // The size it had is the one to go back to: the window manager tells
    // the state before the size that comes with it.
    if (maximized) top->normalRect = top->rect;
    top->maximized = maximized;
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
