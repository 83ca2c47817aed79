// What a user does, as the backends report it to the window model (the
// dialog manager in Input.cpp; a list box's clicks and drags in ListBox.cpp,
// the file that owns the control). Input to a window whose top-level window
// is disabled (an owner under a modal dialog) or to a disabled control is
// ignored, as on the desktop.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform::win::input {

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// A click on a control: a push button sends BN_CLICKED to its dialog; an
// edit or list box takes the focus.
void Click(HWND control);
// The user changed an edit's text (typing, pasting).
void EditText(HWND edit, const std::string& text);
// The user selected a list entry: LBN_SELCHANGE to the dialog.
// A click on a list's entry. In a list of extended selection (LBS_EXTENDEDSEL)
// Ctrl adds or takes away the entry, Shift selects from the last entry
// clicked without Shift to this one, and a plain click selects it alone.
void SelectListEntry(HWND list, int index, Modifiers modifiers = {});
// What the screen shows of a list: entry `top` first, and whole rows for
// `rows` entries (after the user scrolled it, too). The list keeps its top
// index and its caret in sight by these; nothing is told back.
void ListShown(HWND list, int top, int rows);
// The selected entries of a list of extended selection dragged with the
// mouse and let go before entry `before` (the count: after the last). They
// move there in their order, stay selected, and the first of them becomes
// the caret; the parent hears LBN_SELCHANGE. Nothing moves when no entry is
// selected or when let go on a selected one.
void DragListSelection(HWND list, int before);
// A key pressed in a top-level window, given to the focused control's
// dialog: the dialog's keyboard hook first, then a focused list (its arrows,
// Home, End and page keys move its selection), then the dialog manager. False
// for a key neither of them answers (an arrow the dialog does not take),
// which the screen may then use itself.
bool Key(HWND topLevel, UINT virtualKey, Modifiers modifiers = {});
// A key released in a top-level window: WM_KEYUP to the dialog's keyboard
// hook; the dialog manager answers no released key.
void KeyUp(HWND topLevel, UINT virtualKey);
// The focus moved to a control by the user's doing (a click).
void FocusControl(HWND control);
// Files dropped on a window at a point of its client area: the window, or
// the nearest window it lies in, that accepts files gets WM_DROPFILES (the
// point then in that window's coordinates). Nothing happens when none does.
// refused: what was dropped but names no file here (see DragQueryRefused).
void DropFiles(HWND window, const std::vector<std::string>& paths, POINT at,
               const std::vector<std::string>& refused = {});
// The left button pressed (down), let go, or the mouse moved with it held,
// over a group box at a point of it: a group box takes no clicks, so its
// dialog hears WM_LBUTTONDOWN, WM_LBUTTONUP or WM_MOUSEMOVE, the point in
// the dialog's client area.
enum class Mouse { Down, Move, Up };
void MouseOnGroupBox(HWND groupBox, Mouse what, POINT at);
// The close box.
void Close(HWND topLevel);
// A right click on the dialog's background: its system menu opens.
void ContextClick(HWND topLevel);
// A right click on a control, at a point of the screen: WM_CONTEXTMENU to
// its dialog, naming the control.
void ContextMenu(HWND control, POINT at);
// An item chosen from the system menu the screen showed: WM_SYSCOMMAND is posted.
void ChooseSystemCommand(HWND topLevel, UINT command);
// The user resized a top-level window of a sizing border to a client area of
// width × height (no smaller than its minimum size): it hears WM_SIZE.
void Resize(HWND topLevel, int width, int height);
// The window manager moved a top-level window: its client area's corner is
// now at that point of the screen. It hears WM_MOVE.
void Move(HWND topLevel, POINT at);
// The window manager minimised or restored the window.
void SetMinimized(HWND topLevel, bool minimized);
// The window manager maximised the window, or restored it from maximised;
// the size that comes with it is told apart (Resize).
void SetMaximized(HWND topLevel, bool maximized);

// Whether a window takes input now.
bool AcceptsInput(HWND hwnd);

}  // namespace platform::win::input
