// Kept apart: Xlib's macros (None, Bool, Status) must not meet the rest.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <vector>

#include "platform/screen/fltk/FltkScreen.h"
#include "platform/screen/fltk/X11Stacking.h"

namespace platform::screen {

namespace {

// Xlib's own handlers end the process on any error. As FLTK does when it
// connects by itself: an error is reported and the program goes on; a lost
// connection is fatal.
int ReportXError(Display* display, XErrorEvent* error) {
    char text[128];
    XGetErrorText(display, error->error_code, text, sizeof text);
    Fl::warning("X error: %s (request %d, resource 0x%lx)", text, error->request_code, error->resourceid);
    return 0;
}

int LoseDisplay(Display*) {
    Fl::fatal("the connection to the X display is lost");
    return 0;
}

std::vector<::Window> TopLevelWindows(Display* display) {
    std::vector<::Window> windows;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return windows;
    windows.assign(children, children + count);
    if (children) XFree(children);
    return windows;
}

bool HasWindowManager(Display* display) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* value = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                          &type, &format, &items, &left, &value) == Success &&
                       items > 0;
    if (value) XFree(value);
    return found;
}

// The atoms of a window's state.
std::vector<Atom> StateOf(Display* display, ::Window xid) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* value = nullptr;
    std::vector<Atom> atoms;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    constexpr long kMostAtoms = 64;
    if (XGetWindowProperty(display, xid, state, 0, kMostAtoms, False, XA_ATOM, &type, &format, &items, &left, &value) ==
            Success &&
        type == XA_ATOM && format == 32 && value) {
        // Xlib hands 32-bit items over as longs.
        const auto* listed = reinterpret_cast<const long*>(value);
        atoms.assign(listed, listed + items);
    }
    if (value) XFree(value);
    return atoms;
}

// A viewable top-level window that is not one of `before`, or 0.
::Window NewlyMapped(Display* display, const std::vector<::Window>& before) {
    for (const ::Window xid : TopLevelWindows(display)) {
        if (std::find(before.begin(), before.end(), xid) != before.end()) continue;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, xid, &attributes) && attributes.map_state == IsViewable &&
            !attributes.override_redirect)
            return xid;
    }
    return 0;
}

Bool IsExposureOrNewSize(Display*, XEvent* event, XPointer) {
    return event->type == Expose || event->type == GraphicsExpose || event->type == ConfigureNotify;
}

Bool IsInput(Display*, XEvent* event, XPointer) {
    switch (event->type) {
        case ButtonPress:
        case ButtonRelease:
        case KeyPress:
        case KeyRelease:
        case MotionNotify: return True;
        default: return False;
    }
}

}  // namespace

KeyboardToNextWindow::KeyboardToNextWindow() {
    if (!fl_display) return;
    Display* display = XOpenDisplay(DisplayString(fl_display));
    if (!display) return;
    if (HasWindowManager(display)) {
        XCloseDisplay(display);
        return;
    }
    std::vector<::Window> before = TopLevelWindows(display);
    m_watcher = std::jthread([display, before = std::move(before)](std::stop_token stop) {
        constexpr auto kLookEvery = std::chrono::milliseconds(50);
        constexpr int kMostLooks = 200;  // ten seconds: GTK starts slowly on a busy machine
        for (int look = 0; look < kMostLooks && !stop.stop_requested(); ++look) {
            if (const ::Window mapped = NewlyMapped(display, before)) {
                XSetInputFocus(display, mapped, RevertToParent, CurrentTime);
                XSync(display, False);
                break;
            }
            std::this_thread::sleep_for(kLookEvery);
        }
        XCloseDisplay(display);
    });
}

KeyboardToNextWindow::~KeyboardToNextWindow() = default;  // the watcher is told to stop and joined

bool FltkScreen::ConnectToDisplay() {
    if (fl_display) return true;
    // As FLTK does before it connects: the input method (its Compose table,
    // dead keys, an input method server named in XMODIFIERS) follows the
    // user's character set; in "C" it only composes Latin-1. Only LC_CTYPE:
    // numbers keep being written and read the "C" way.
    std::setlocale(LC_CTYPE, "");
    XSetLocaleModifiers("");
    XSetErrorHandler(ReportXError);
    XSetIOErrorHandler(LoseDisplay);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // FLTK keeps this connection: a second one would cost a round of
    // connecting, and a test one closed could land in a server's reset.
    fl_open_display(display);
    return true;
}

void RaiseAndFocus(Fl_Window& window) {
    if (!window.shown()) return;
    window.show();  // raises a shown window
    const ::Window xid = fl_xid(&window);
    XWindowAttributes attributes{};
    // Focusing a window that is not viewable is an X error.
    if (XGetWindowAttributes(fl_display, xid, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
}

void TellWindowKind(Fl_Window& window, const WindowKind& kind) {
    if (!window.shown()) return;
    const Atom type = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
    const Atom typeName =
        XInternAtom(fl_display, kind.dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
    XChangeProperty(fl_display, fl_xid(&window), type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&typeName), 1);
    // The Motif hints, which window managers read for this: flags, functions,
    // decorations, input mode, status.
    constexpr long kFunctionsGiven = 1;
    constexpr long kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
    const long hints[5] = {kFunctionsGiven,
                           kMove | kClose | (kind.resizes ? kResize : 0) | (kind.minimizes ? kMinimize : 0) |
                               (kind.maximizes ? kMaximize : 0),
                           0, 0, 0};
    const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(&window), motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

bool ShownMaximized(Fl_Window& window) {
    if (!window.shown()) return false;
    const std::vector<Atom> state = StateOf(fl_display, fl_xid(&window));
    const auto has = [&](const char* name) {
        return std::find(state.begin(), state.end(), XInternAtom(fl_display, name, False)) != state.end();
    };
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool AskMaximized(Fl_Window& window, bool maximized) {
    if (!window.shown()) return false;
    const ::Window xid = fl_xid(&window);
    const Atom stateAtom = XInternAtom(fl_display, "_NET_WM_STATE", False);
    const Atom both[2] = {XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                          XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    if (HasWindowManager(fl_display)) {
        XEvent ask{};
        ask.xclient.type = ClientMessage;
        ask.xclient.window = xid;
        ask.xclient.message_type = stateAtom;
        ask.xclient.format = 32;
        constexpr long kRemove = 0, kAdd = 1, kFromAnApplication = 1;
        ask.xclient.data.l[0] = maximized ? kAdd : kRemove;
        ask.xclient.data.l[1] = long(both[0]);
        ask.xclient.data.l[2] = long(both[1]);
        ask.xclient.data.l[3] = kFromAnApplication;
        XSendEvent(fl_display, DefaultRootWindow(fl_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &ask);
        XFlush(fl_display);
        return true;
    }
    std::vector<Atom> state = StateOf(fl_display, xid);
    std::erase_if(state, [&](Atom atom) { return atom == both[0] || atom == both[1]; });
    if (maximized) state.insert(state.end(), both, both + 2);
    std::vector<long> items(state.begin(), state.end());
    XChangeProperty(fl_display, xid, stateAtom, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), int(items.size()));
    return false;
}

DisplayHeld::DisplayHeld() {
    if (fl_display) XGrabServer(fl_display);
}

DisplayHeld::~DisplayHeld() {
    if (!fl_display) return;
    XUngrabServer(fl_display);
    XFlush(fl_display);
}

void SyncDisplay() {
    Fl::flush();
    if (fl_display) XSync(fl_display, False);
}

void DrawAndRefuseInput() {
    if (!fl_display) return;
    XSync(fl_display, False);  // every event the server has made so far is in the queue
    XEvent event{};
    while (XCheckIfEvent(fl_display, &event, IsExposureOrNewSize, nullptr)) fl_handle(event);
    while (XCheckIfEvent(fl_display, &event, IsInput, nullptr)) {}
    Fl::flush();
}

}  // namespace platform::screen
