// Velmora's entry: pick the screen, install the resources, start the
// application object.
#include <cstdio>

#include "platform/mfc.h"
#include "platform/screen/fltk/FltkScreen.h"
#include "platform/win/ResourceModule.h"
#include "res/Resources.h"

int main() {
    if (!platform::screen::FltkScreen::ConnectToDisplay()) {
        std::fputs("velmora: no display to show windows on (is DISPLAY set?)\n", stderr);
        return 1;
    }
    platform::win::UseResources(res::VelmoraResources());
    platform::screen::FltkScreen screen;
    return platform::mfc::RunApplication();
}
