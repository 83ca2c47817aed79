#include "platform/screen/Screen.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform::screen {
namespace {
// Read by PostMessage on any thread.
std::atomic<Screen*> installed{nullptr};
}  // namespace

Screen& CurrentScreen() {
    Screen* screen = installed.load();
    if (!screen) {
        std::fputs("velmora: a window was asked for, but no screen backend is installed\n", stderr);
        std::abort();
    }
    return *screen;
}

bool HasScreen() { return installed.load() != nullptr; }

void InstallScreen(Screen* screen) { installed.store(screen); }

}  // namespace platform::screen
