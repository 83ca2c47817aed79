// The seam between the window model and what presents it. A backend shows
// the model's windows (fltk) or lets a test play the user (headless); user
// input comes back through platform/win/Input.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"

namespace platform::screen {

enum class Change {
    Text,  // window or control text
    Enabled,
    Visible,  // shown or hidden
    Geometry,
    Minimized,
    Maximized,  // maximised, or restored from it
    Focus,      // the window's dialog moved its focus to this control
    Icon,       // big or small icon of a top-level window
    Surface,    // GDI drew into the window
    List,       // list box entries or selection
};

// A file dialog as the system asks for it; the backend answers with a path
// or nothing (cancelled).
struct FileRequest {
    bool save = false;
    std::string title;
    // (description, pattern) pairs from the filter buffer.
    std::vector<std::pair<std::string, std::string>> filters;
    int filterIndex = 1;
    // The rest of what the caller asked for, for tests to read.
    DWORD flags = 0;
    DWORD structSize = 0;
    HWND owner = nullptr;
    DWORD maxFile = 0;
    std::string initialName;
    std::string initialFolder;
};

// The screen a backend that shows nothing is taken to have.
inline constexpr RECT kAssumedScreen{0, 0, 1024, 768};

class Screen {
public:
    virtual ~Screen() = default;

    // Windows. Called on the user-interface thread after the model changed.
    virtual void WindowDestroyed(HWND) {}
    virtual void WindowChanged(HWND, Change) {}

    // A modal loop for this window starts or ends (they nest).
    virtual void ModalLoopStarted(HWND) {}
    virtual void ModalLoopEnded(HWND) {}

    // Blocks until user input was handled, wake() was called or the clock
    // reaches deadlineMs. May return early.
    virtual void WaitForInput(std::optional<std::uint64_t> deadlineMs) = 0;
    // Makes a WaitForInput return. Safe from any thread.
    virtual void Wake() = 0;
    // The same, from a signal handler: only what is safe there (a byte
    // written to a pipe the wait watches). A screen whose waits end with
    // its clock alone needs none.
    virtual void WakeFromSignal() {}
    // Milliseconds on the clock timers run by.
    virtual std::uint64_t NowMs() = 0;

    // The system menu of a window is to be shown; the choice comes back as
    // input::ChooseSystemCommand.
    virtual void OpenSystemMenu(HWND) {}

    // A popup menu (platform/win/Window.h's Menu) shown at a point of the
    // screen until the user chooses: the item's id, or 0 when dismissed.
    virtual UINT TrackPopupMenu(HMENU, HWND /*owner*/, POINT /*at*/) { return 0; }

    // The screens' rectangles, the primary one first.
    virtual std::vector<RECT> Monitors() { return {kAssumedScreen}; }

    // A modal file dialog: the path chosen, or nullopt when cancelled.
    virtual std::optional<std::string> ChooseFile(const FileRequest&) { return std::nullopt; }
    // The same where several files may be chosen (OFN_ALLOWMULTISELECT):
    // every path chosen, none when cancelled. A backend that lets choose
    // only one gives that one.
    virtual std::vector<std::string> ChooseFiles(const FileRequest& request) {
        std::optional<std::string> chosen = ChooseFile(request);
        if (!chosen) return {};
        return {std::move(*chosen)};
    }
};

// The backend in use. A backend installs itself while it lives; with none,
// asking for it aborts with a message (a dialog cannot run on nothing).
Screen& CurrentScreen();
// Wakes the installed screen, if any, from a signal handler.
void WakeScreenFromSignal();
bool HasScreen();
void InstallScreen(Screen* screen);
// Wakes the screen installed now, if any. Safe from any thread, also while
// another thread installs or takes away a screen.
void WakeScreen();

}  // namespace platform::screen
