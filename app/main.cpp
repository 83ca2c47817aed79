// Velmora's entry: read the command line, pick the screen, install the
// resources, start the application object with the kinestrip files the
// command line names.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Velmora.h"
#include "platform/mfc.h"
#include "platform/screen/fltk/FltkScreen.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ResourceModule.h"
#include "res/Resources.h"
#include "res/Version.h"

namespace {

// A session that logs out (SIGTERM, SIGHUP) or Ctrl+C in a terminal ends the
// program as its Exit button would: every dialog closes as if cancelled, so
// the kept list and the settings are saved. Signals the caller ignores (nohup)
// stay ignored.
void EndLikeExitOnSignals() {
    struct sigaction action = {};
    action.sa_handler = [](int) { platform::win::PostQuit(); };
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction before = {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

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
    EndLikeExitOnSignals();
    return platform::mfc::RunApplication();
}
