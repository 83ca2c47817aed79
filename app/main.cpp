// Velmora's entry: read the command line, pick the screen, install the
// resources, start the application object with the kinestrip files the
// command line names.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Velmora.h"
#include "platform/mfc.h"
#include "platform/screen/fltk/FltkScreen.h"
#include "platform/win/ResourceModule.h"
#include "res/Resources.h"
#include "res/Version.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    CommandLine command = ReadCommandLine(arguments);
    switch (command.asks) {
        case CommandLine::Asks::Help: std::fputs(kVelmoraUsage, stdout); return 0;
        case CommandLine::Asks::Version: std::printf("velmora %s\n", res::VersionText().c_str()); return 0;
        case CommandLine::Asks::UsageError:
            std::fprintf(stderr, "velmora: %s\n%s", command.problem.c_str(), kVelmoraUsage);
            return 2;
        case CommandLine::Asks::Run: break;
    }
    if (!platform::screen::FltkScreen::ConnectToDisplay()) {
        std::fputs("velmora: no display to show windows on (is DISPLAY set?)\n", stderr);
        return 1;
    }
    theApp.m_StripsToOpen = std::move(command.strips);
    platform::win::UseResources(res::VelmoraResources());
    platform::screen::FltkScreen screen;
    return platform::mfc::RunApplication();
}
