// What FLTK leaves to the window manager, done by us for a display that has
// none: raising a window and giving it the keyboard.
#pragma once

#include <thread>

class Fl_Window;

namespace platform::screen {

// Raises a shown window and gives it the X input focus once it is mapped
// (a window manager may map it later: it then focuses it itself).
void RaiseAndFocus(Fl_Window& window);

// While it lives, on a display with no window manager (which would focus a
// new window itself), the first window mapped after it was made gets the
// keyboard: GTK's file chooser, of a connection of its own, while FLTK's
// loop stands still under it. It watches from a thread of its own, through
// a connection of its own, for ten seconds at most.
class KeyboardToNextWindow {
public:
    KeyboardToNextWindow();
    ~KeyboardToNextWindow();
    KeyboardToNextWindow(const KeyboardToNextWindow&) = delete;
    KeyboardToNextWindow& operator=(const KeyboardToNextWindow&) = delete;

private:
    std::jthread m_watcher;
};

// What the window manager is told of a shown window: a window of another's
// (a message box, a dialog over the editor) is of the dialog type, and which
// buttons and borders it has: a fixed-size dialog none to resize or maximise
// it with.
struct WindowKind {
    bool dialog, resizes, minimizes, maximizes;
};
void TellWindowKind(Fl_Window& window, const WindowKind& kind);

// While it lives, the display serves no other client: a window shown and
// told of meanwhile reaches the window manager with all that was told, as
// if told before it mapped (FLTK maps a window in the call that creates
// it), where a window manager reads a window's type once, as it maps it.
class DisplayHeld {
public:
    DisplayHeld();
    ~DisplayHeld();
    DisplayHeld(const DisplayHeld&) = delete;
    DisplayHeld& operator=(const DisplayHeld&) = delete;
};

// Whether the window is shown maximised, as the window manager says in its
// state (_NET_WM_STATE): false for a window not shown.
bool ShownMaximized(Fl_Window& window);
// Asks the window manager to maximise a shown window or to restore it from
// maximised, and is true; false where there is none: the window's state
// then says so, but its size is the caller's to change.
bool AskMaximized(Fl_Window& window, bool maximized);

// Draws what waits to be drawn and has the server carry out every request
// sent: a window that another connection maps next (GTK's file chooser)
// then goes on top of the windows raised here, not under them.
void SyncDisplay();

// While FLTK's loop stands still under a modal window of another
// connection's (GTK's file chooser runs its own loop): draws again what of
// the program's windows that window uncovers, and drops what was pressed or
// typed on them, which their loop would otherwise act on once the modal
// window closes. Nothing else is taken off FLTK's connection.
void DrawAndRefuseInput();

}  // namespace platform::screen
