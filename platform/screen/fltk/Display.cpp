// Kept apart: Xlib's macros (None, Bool, Status) must not meet the rest.
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include "platform/screen/fltk/FltkScreen.h"
#include "platform/screen/fltk/X11Stacking.h"

namespace platform::screen {

bool FltkScreen::ConnectToDisplay() {
    if (fl_display) return true;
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

}  // namespace platform::screen
