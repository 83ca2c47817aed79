// Kept apart: Xlib's macros (None, Bool, Status) must not meet the rest.
#include <X11/Xlib.h>

#include "platform/screen/fltk/FltkScreen.h"

namespace platform::screen {

bool FltkScreen::DisplayAvailable() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace platform::screen
