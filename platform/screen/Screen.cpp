#include "platform/screen/Screen.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform::screen {
namespace {
std::atomic<Screen*> installed{nullptr};
// Held while a screen is woken from another thread, and while one is
// installed or taken away: a screen that InstallScreen replaced is woken
// no more and may go.
std::mutex& WakeMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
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

void InstallScreen(Screen* screen) {
    std::lock_guard lock(WakeMutex());
    installed.store(screen);
}

void WakeScreenFromSignal() {
    // No lock here: a handler that took one could wait on the very thread it interrupted.
    if (Screen* screen = installed.load()) screen->WakeFromSignal();
}

void WakeScreen() {
    std::lock_guard lock(WakeMutex());
    if (Screen* screen = installed.load()) screen->Wake();
}

}  // namespace platform::screen
