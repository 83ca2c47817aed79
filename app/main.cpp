// Velmora's entry: pick the screen, install the resources, start the
// application object with the kinestrip files the command line names.
#include <cstdio>

#include "app/Velmora.h"
#include "platform/mfc.h"
#include "platform/screen/fltk/FltkScreen.h"
#include "platform/win/ResourceModule.h"
#include "res/Resources.h"

int main(int argc, char** argv) {
    if (!platform::screen::FltkScreen::ConnectToDisplay()) {
        std::fputs("velmora: no display to show windows on (is DISPLAY set?)\n", stderr);
        return 1;
    }
    theApp.m_StripsToOpen.assign(argv + 1, argv + argc);
    platform::win::UseResources(res::VelmoraResources());
    platform::screen::FltkScreen screen;
    return platform::mfc::RunApplication();
}
