// The window model: every window and control is a record behind an HWND.
// It depends on no toolkit; a screen backend presents it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/screen/Screen.h"
#include "platform/win/ResourceModule.h"
#include "platform/win32.h"

namespace platform::win {

enum class WindowClass { Dialog, Button, Edit, Static, ListBox };

using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
// Sees keyboard messages for a dialog before the dialog manager does;
// returns true when it handled the message.
using KeyboardHook = std::function<bool(MSG&)>;

struct MenuItem {
    UINT flags;
    UINT id;
    std::string text;
    HMENU submenu = nullptr;  // what an MF_POPUP item opens
};

struct Menu {
    HWND owner;
    std::vector<MenuItem> items;
};

// What a message box was asked to show: the headless screen reports it.
struct MessageBoxRequest {
    std::string text;
    std::string caption;
    UINT type;
    HWND owner;
};

// The height of a list box's entry, in pixels: what LB_ITEMFROMPOINT counts
// by, from the list's first entry (a screen that scrolls the list gives
// points as if it were not scrolled).
inline constexpr int kListItemHeight = 13;

struct Window {
    HWND handle = nullptr;
    WindowClass windowClass = WindowClass::Dialog;
    int id = kNoId;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // in the parent's client coordinates; top-level: screen
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // in template order
    bool enabled = true;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    // Top-level windows: the rectangle they had as they were maximised, to
    // go back to.
    RECT normalRect{};
    bool needsPaint = false;
    WindowProcedure procedure;  // empty: the class's default behaviour

    // Top-level windows.
    HWND focus = nullptr;
    bool modalEnded = false;
    INT_PTR modalResult = 0;
    KeyboardHook keyboardHook;
    HMENU systemMenu = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    std::optional<MessageBoxRequest> messageBox;
    // A window of a sizing border (WS_THICKFRAME) is made no smaller than this.
    SIZE minimumSize{};

    // Controls.
    HICON image = nullptr;  // static icon
    std::vector<std::string> listEntries;
    std::vector<LPARAM> listItemData;  // one per entry, 0 until set
    // Lists of extended selection: which entries are selected, and the entry
    // a Shift click selects from. listSelection is then the caret, the
    // entry clicked or moved to last.
    std::vector<bool> listSelected;
    int listAnchor = LB_ERR;
    int listSelection = LB_ERR;
    int listTop = 0;        // the first entry in sight
    int listRowsShown = 0;  // whole rows the screen shows; 0: none said, the list's height tells

    // What GDI drew into this window. Created on the first window DC;
    // `drawn` says whether anything was drawn there yet, `drawnArea` where
    // (the smallest rectangle of the surface that holds every drawing).
    std::unique_ptr<gdi::Surface> surface;
    bool drawn = false;
    RECT drawnArea{};
    std::vector<HDC> deviceContexts;  // handed out by GetDC, not yet released

    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
    bool IsTopLevel() const { return parent == nullptr; }
    bool IsPushButton() const {
        const DWORD type = style & BS_TYPEMASK;
        return windowClass == WindowClass::Button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    }
    bool IsGroupBox() const { return windowClass == WindowClass::Button && (style & BS_TYPEMASK) == BS_GROUPBOX; }
};

// nullptr for a handle that names no window (or no longer does).
Window* FindWindow(HWND hwnd);
// Copies at most maxCount - 1 characters and a zero, as every text call
// does; returns how many were copied. Writes nothing for a size below 1.
int CopyText(std::string_view text, LPSTR buffer, int maxCount);
// The top-level window a window belongs to.
Window* TopLevelOf(HWND hwnd);
// Every top-level window, oldest first.
std::vector<HWND> TopLevelWindows();

struct NewWindow {
    explicit NewWindow(WindowClass kind) : windowClass(kind) {}
    WindowClass windowClass;
    int id = kNoId;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};
    HWND parent = nullptr;
    HWND owner = nullptr;
    WindowProcedure procedure;
};
HWND CreateWindowRecord(NewWindow fields);

// Creates a hidden dialog and its controls from a template; WM_INITDIALOG is
// the caller's to send. Returns nullptr when the template id is unknown.
HWND CreateDialogFromTemplate(const DialogTemplate& dialogTemplate, HWND owner, WindowProcedure procedure);

// The surface of a window, created at its client size on first use.
gdi::Surface& SurfaceOf(Window& window);
// Something drew into this area of the window's surface.
void SurfaceChanged(Window& window, const RECT& area);
// What DefWindowProc does for WM_PAINT (paints nothing but the background),
// WM_ERASEBKGND and WM_ICONERASEBKGND (fill with the button face; a control
// then counts as drawn into nowhere, so its own face shows).
LRESULT DefaultPaint(HWND hwnd, UINT message, WPARAM wParam);
// Closes the DCs of a window that is going away.
void ReleaseDCsOf(Window& window);

// Tells the screen, if there is one, that a window changed.
void Notify(HWND hwnd, screen::Change change);

// The system menu a top-level window starts with, and menu lookup.
HMENU CreateSystemMenu(HWND owner);
// Shows the window's system menu, if it has one and there is a screen, with
// Restore and Maximize greyed where they do not apply to the window as it is.
void OpenSystemMenu(HWND window);
HMENU CreateMenuOf(HWND owner);
Menu* FindMenu(HMENU menu);
void DestroyMenu(HMENU menu);

}  // namespace platform::win
